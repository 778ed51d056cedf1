// Opening a 3000-contact book through the tree (the opening's whole path:
// libraries, columns, menus, fill, sort, counter) against the list's fill of the
// same book alone, in one window.  The import book holds 3000 contacts (the
// private book 2000).  Prints the ratio of the medians
// against the bound.  Needs a display (run under Xvfb).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/window/bench_book.h"
#include "common/store_api.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "bench/bench_ratio.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::core;

constexpr int kContacts = 3000;
constexpr double kBound = 1.2;

std::string g_root, g_common, g_book;

class BenchWindow : public CLSTDialog {
 public:
  BenchWindow() : CLSTDialog(nullptr, "OpenBench") {}
  int LoadModuleFolder() override {
    std::strcpy(m_szModuleFolder, g_common.c_str());
    std::strcpy(m_szModuleFolderV3, g_common.c_str());
    return 0;
  }
};
BenchWindow* g_window = nullptr;

bool SetUp() {
  if (!lst::bench::PrepareProfile("/tmp/lstopenbench.XXXXXX", LISTARA_STAGE_DIR, g_root, g_common))
    return false;
  setenv("XDG_RUNTIME_DIR", g_root.c_str(), 1);
  g_book = lst::bench::LangString(g_common, 157);
  if (!lst::bench::MakeBook(g_common, g_book, kContacts)) return false;
  if (!lst::ui::EnsureWx()) return false;
  ResetModuleState();
  g_window = new BenchWindow;
  if (!g_window->OnInitDialog()) return false;
  g_window->ReselectTreeNode(wxTreeItemId(g_window->m_importItem));
  return g_window->m_rows.size() == kContacts;
}

void OpenThroughTree() {
  wxTreeItemId item(g_window->m_importItem);
  g_window->OpenTreeNode(item, item);
}

void FillAlone() {
  g_window->ClearRows();
  g_window->FillContactList(g_book);
}

void BM_OpenBookThroughTree(benchmark::State& state) {
  for (auto _ : state) OpenThroughTree();
}
void BM_FillContactList(benchmark::State& state) {
  for (auto _ : state) FillAlone();
}
BENCHMARK(BM_OpenBookThroughTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillContactList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUp()) {
    std::fprintf(stderr, "cannot set up the window and its book\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> open, fill;
  for (int i = 0; i < 31; ++i) {
    open.push_back(lst::bench::TimeMs(OpenThroughTree));
    fill.push_back(lst::bench::TimeMs(FillAlone));
  }
  for (auto* v : {&open, &fill}) std::nth_element(v->begin(), v->begin() + 15, v->end());
  double ratio = open[15] / fill[15];
  bool rowsShown = g_window->m_rows.size() == kContacts;
  std::printf("open of %d contacts through the tree %.2f ms, fill alone %.2f ms: ratio %.2f (bound %.1f)\n",
              kContacts, open[15], fill[15], ratio, kBound);
  g_window->CloseAndCleanUp();
  g_window->Destroy();
  lst::registry::ResetHives();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return rowsShown && lst::bench::WithinBound(ratio, kBound) ? 0 : 1;
}
