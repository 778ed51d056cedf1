// Deleting contacts and groups: a private group at once, contacts on a worker
// thread that drives the progress dialog, the tree and the list through the
// UI dispatcher.  The selection scratch files give up what is deleted first.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/destinations/clipboard.h"
#include "core/destinations/selection.h"

namespace lst::destinations {

// What the delete needs of the window; every call runs on the UI thread.
class DeleteHost {
 public:
  virtual ~DeleteHost() = default;
  virtual int Message(unsigned text, UINT flags) = 0;  // caption 574
  virtual void SetProgressText(const std::string& text) = 0;
  // Ends the progress dialog (which enables the main window again).
  virtual void CloseProgress() = 0;
  // Selects the root and then the node noted at the start: the list refills.
  virtual void Reload() = 0;
  virtual void RefreshCommandState() = 0;
  virtual void RebuildDestinationLists() = 0;
};

struct DeleteContactsJob {
  std::vector<int32_t> keys;  // selected rows' keys, in list order
  size_t cursor = 0;
  int32_t groupKey = 0;  // 0: delete from the book; else: remove from this private group
  int32_t bookKind = 0;  // 0 private book, 4 find results
  int32_t total = 0;     // the progress total: the book's count or the group's members
  int32_t listRows = 0;  // rows of the contact list (the text's total for a book)
  std::atomic<uint8_t>* cancel = nullptr;  // the progress dialog's m_bCancel
  DeleteHost* host = nullptr;
  std::string folder;  // the viewer's folder
};

// The tree's node and the list's selection when Delete runs on the list.
struct DeleteRequest {
  NodeKind node = NodeKind::Other;
  int32_t groupKey = 0;  // a private group node's key
  std::vector<int32_t> selectedKeys;
  int32_t listRows = 0;
};

class ContactDeleter {
 public:
  ContactDeleter(std::string folder, HWND owner, SelectionState& state, int32_t& helpSuppressed,
                 Messenger message)
      : folder_(std::move(folder)),
        owner_(owner),
        state_(state),
        help_(helpSuppressed),
        message_(std::move(message)) {}

  // A private group, after Yes to message 142: the clipboard is emptied (the
  // caller greys Paste), the group deleted and its scratch entries let go.
  // False (after message 344) when the group stays: its node stays too.
  bool DeletePrivateGroup(int32_t groupKey, ContactClipboard& clip);

  // Contacts, after Yes to message 143: empties the clipboard, reads the
  // total, gives up the scratch entries of the deleted contacts and starts the
  // worker (g_bWorkerBusy stays 1 until it ends).  A null job (after its
  // message) when nothing was started; the caller joins or detaches the thread.
  DeleteContactsJob* StartDeleteContacts(const DeleteRequest& request, ContactClipboard& clip,
                                         std::atomic<uint8_t>* cancel, DeleteHost* host,
                                         std::thread& worker);

 private:
  void GiveUpSelections(const std::string& bookName, const std::vector<int32_t>& keys);
  void LetGoOfGroup(const std::string& privateBook, int32_t groupKey);

  std::string folder_;
  HWND owner_;
  SelectionState& state_;
  int32_t& help_;
  Messenger message_;
};

// The worker: deletes the job's keys in ascending order, frees the job; 0, or
// 1 when cancelled.
int DeleteContactsThreadProc(DeleteContactsJob* job);

// A language text with its first two "%d" replaced by the numbers (the text
// never reaches printf).
std::string FormatTwoNumbers(const std::string& format, int first, int second);

}  // namespace lst::destinations
