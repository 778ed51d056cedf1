// Select All over the 3000 rows of the main window's contact list (the
// command with its selection handlers and command states), against a bare
// virtual list of the same rows selecting them one by one.  Prints the ratio
// of the fastest of 41 interleaved runs against the bound.
#include <benchmark/benchmark.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_profile.h"
#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "bench/bench_ratio.h"

namespace {
using namespace lst::core;

constexpr int kRows = 3000;
constexpr double kBound = 1.5;

class BareList : public wxListCtrl {
 public:
  explicit BareList(wxWindow* parent)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
                   wxLC_REPORT | wxLC_VIRTUAL) {
    InsertColumn(0, "Name");
    SetItemCount(kRows);
  }
  wxString OnGetItemText(long item, long) const override {
    return wxString::Format("Contact %04ld", item);
  }
};

CLSTDialog* g_dialog = nullptr;
BareList* g_bare = nullptr;
std::vector<ContactListItem> g_items;

// Untimed: the whole range at once (a virtual list reports no row for it).
void Deselect(wxListCtrl* list) { list->SetItemState(-1, 0, wxLIST_STATE_SELECTED); }

void SelectAllCommand() {
  wxCommandEvent event(wxEVT_MENU, kCmdSelectAll);
  g_dialog->ProcessWindowEvent(event);
}

void SelectBare() {
  g_bare->SetFocus();
  for (long i = 0; i < kRows; ++i)
    g_bare->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void BM_SelectAllCommand(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Deselect(g_dialog->m_contactList);
    state.ResumeTiming();
    SelectAllCommand();
  }
}
void BM_BareListSelectsAll(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Deselect(g_bare);
    state.ResumeTiming();
    SelectBare();
  }
}
BENCHMARK(BM_SelectAllCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListSelectsAll)->Unit(benchmark::kMillisecond);

double Time(wxListCtrl* list, void (*f)()) {
  Deselect(list);
  return lst::bench::MillisecondsOf(f);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder = lst::bench::SetUpBenchProfile(LISTARA_STAGE_DIR);
  if (!lst::ui::EnsureWx()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  ResetModuleState();
  g_dialog = new CLSTDialog(nullptr, "SelectAllBench");
  std::strcpy(g_dialog->m_szModuleFolder, (std::string(LISTARA_STAGE_DIR) + "/Common").c_str());
  // The rows are given here: the tree's node is not opened as a book.
  g_dialog->m_treeCtrl->Unbind(wxEVT_TREE_SEL_CHANGED, &CLSTDialog::OnTreeSelChanged, g_dialog);
  wxTreeItemId root = g_dialog->m_treeCtrl->AddRoot("root");
  g_dialog->m_treeCtrl->SelectItem(g_dialog->m_treeCtrl->AppendItem(root, "book"));
  for (int i = 0; i < kRows; ++i)
    g_items.push_back({"Contact " + std::to_string(i), "1", "a@b", "", i + 1, 4});
  for (auto& item : g_items) g_dialog->m_rows.push_back(&item);
  g_dialog->ShowRows();
  g_bare = new BareList(g_dialog);
  g_dialog->Show();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> command, bare;
  for (int i = 0; i < 41; ++i) {
    command.push_back(Time(g_dialog->m_contactList, SelectAllCommand));
    bare.push_back(Time(g_bare, SelectBare));
  }
  bool all = g_dialog->m_contactList->GetSelectedItemCount() == kRows;
  // The fastest runs: the least disturbed by other work on the machine.
  for (auto* v : {&command, &bare}) std::sort(v->begin(), v->end());
  double ratio = command[0] / bare[0];
  std::printf(
      "Select All over %d rows: command %.2f ms, bare list %.2f ms; ratio %.2f (bound %.1f)%s\n",
      kRows, command[0], bare[0], ratio, kBound, all ? "" : "; rows left unselected");
  g_dialog->m_rows.clear();
  g_dialog->ShowRows();
  g_dialog->Destroy();
  lst::registry::ResetHives();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return all && lst::bench::WithinBound(ratio, kBound) ? 0 : 1;
}
