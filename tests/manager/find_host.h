// A search host that records what a find worker does instead of showing it.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manager/find/find_search.h"

namespace lst::test {

class RecordingFindHost : public lst::mngr::FindSearchHost {
 public:
  void SetStopEnabled(bool on) override {
    std::lock_guard<std::mutex> lock(mu);
    stopStates.push_back(on);
  }
  void AddRow(std::unique_ptr<lst::mngr::FindResultRow> row) override {
    std::lock_guard<std::mutex> lock(mu);
    rows.push_back(std::move(row));
  }
  void ShowMessage(unsigned textId, unsigned flags) override {
    std::lock_guard<std::mutex> lock(mu);
    messages.push_back(textId);
    this->flags.push_back(flags);
  }
  void ShowFixedMessage(const char* text, const char*, unsigned) override {
    std::lock_guard<std::mutex> lock(mu);
    fixed.push_back(text);
  }
  void FinishSearch(bool directory, bool sort) override {
    std::lock_guard<std::mutex> lock(mu);
    finished.push_back({directory, sort});
  }

  std::mutex mu;
  std::vector<bool> stopStates;
  std::vector<std::unique_ptr<lst::mngr::FindResultRow>> rows;
  std::vector<unsigned> messages, flags;
  std::vector<std::string> fixed;
  std::vector<std::pair<bool, bool>> finished;
};

}  // namespace lst::test
