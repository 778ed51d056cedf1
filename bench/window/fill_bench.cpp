// Filling the main window's contact list from a 3000-contact store book
// (store, rows, images, sort, counter, shown in the details view), plainly and
// in a pick with 400 TempSel.dat entries, against a bare fill of the same list
// with the same rows, in the same order, from memory.  Prints the ratios of the
// medians against the bound (also against one read of the contact file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/window/bench_book.h"
#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/profile.h"
#include "bench/bench_ratio.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::core;

constexpr int kContacts = 3000;
constexpr int kPicked = 400;
constexpr double kBound = 1.5;

std::string g_root, g_common, g_book, g_bookPath;
CLSTDialog* g_dialog = nullptr;
std::vector<ContactListItem> g_memory;  // the listed rows, in the list's order

std::string LangString(unsigned id) { return lst::bench::LangString(g_common, id); }

bool SetUpBook() {
  if (!lst::bench::PrepareProfile("/tmp/lstfillbench.XXXXXX", LISTARA_STAGE_DIR, g_root, g_common))
    return false;
  g_book = LangString(150);
  g_bookPath = g_root + "/profile" + LangString(520) + g_book;
  if (!lst::bench::MakeBook(g_common, g_book, kContacts)) return false;
  lst::destinations::SelectionScratchFile::Create();
  std::string sel = lst::destinations::SelectionScratchFile::ContactsPath();
  for (int i = 0; i < kPicked; ++i) {
    std::string s = "Entry" + std::to_string(i);
    WritePrivateProfileString(s.c_str(), "Contact ID: ", std::to_string(i * 7 + 1).c_str(),
                              sel.c_str());
    WritePrivateProfileString(s.c_str(), "Image: ", "7", sel.c_str());
    WritePrivateProfileString(s.c_str(), "Group Key: ", "0", sel.c_str());
    WritePrivateProfileString(s.c_str(), "DB File: ", g_book.c_str(), sel.c_str());
    WritePrivateProfileString(s.c_str(), "Removal Status: ", "0", sel.c_str());
  }
  return true;
}

void Fill(bool pick) {
  g_dialog->ClearRows();
  Session().printerName[0] = pick ? 'P' : '\0';
  g_dialog->FillContactList(g_book);
}
void FillPlain() { Fill(false); }
void FillPick() { Fill(true); }

void Bare() {
  g_dialog->ClearRows();
  for (const auto& m : g_memory) g_dialog->m_rows.push_back(new ContactListItem(m));
  g_dialog->ShowRows();
}

// The same, sorted as the fill sorts: what the fill's own store work is
// measured against.
void BareSorted() {
  g_dialog->ClearRows();
  for (const auto& m : g_memory) g_dialog->m_rows.push_back(new ContactListItem(m));
  g_dialog->SortContactList();
}

// One read of the whole contact file into a buffer kept between runs.
void ReadOnce() {
  static std::vector<char> buf(size_t(fs::file_size(g_bookPath)));
  int fd = ::open(g_bookPath.c_str(), O_RDONLY);
  ssize_t n = fd < 0 ? -1 : ::read(fd, buf.data(), buf.size());
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(n);
}

// Each run is timed from an emptied list.
void Run(benchmark::State& state, void (*f)()) {
  for (auto _ : state) {
    state.PauseTiming();
    g_dialog->ClearRows();
    state.ResumeTiming();
    f();
  }
}
void BM_FillContactList(benchmark::State& state) { Run(state, FillPlain); }
void BM_FillContactListInPick(benchmark::State& state) { Run(state, FillPick); }
void BM_BareFill(benchmark::State& state) { Run(state, Bare); }
void BM_ReadContactFile(benchmark::State& state) {
  for (auto _ : state) ReadOnce();
}
BENCHMARK(BM_FillContactList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillContactListInPick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadContactFile)->Unit(benchmark::kMillisecond);

double Timed(void (*f)()) {
  g_dialog->ClearRows();
  return lst::bench::TimeMs(f);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUpBook()) {
    std::fprintf(stderr, "cannot set up the store book\n");
    return 1;
  }
  if (!lst::ui::EnsureWx()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  ResetModuleState();
  g_dialog = new CLSTDialog(nullptr, "FillBench");
  std::strcpy(g_dialog->m_szModuleFolder, g_common.c_str());
  // The rows are filled here: the tree's node is not opened as a book.
  g_dialog->m_treeCtrl->Unbind(wxEVT_TREE_SEL_CHANGED, &CLSTDialog::OnTreeSelChanged, g_dialog);
  wxTreeItemId root = g_dialog->m_treeCtrl->AddRoot("root");
  g_dialog->m_treeCtrl->SelectItem(g_dialog->m_treeCtrl->AppendItem(root, "book"));
  g_dialog->m_selection.m_nSelEntryCount = kPicked;
  g_dialog->Show();
  FillPlain();
  for (const ContactListItem* row : g_dialog->m_rows) g_memory.push_back(*row);
  if (g_memory.size() != size_t(kContacts) || !g_dialog->m_contactList->IsVirtual()) {
    std::fprintf(stderr, "listed %zu rows\n", g_memory.size());
    return 1;
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> plain, pick, bare, sorted, read;
  for (int i = 0; i < 21; ++i) {
    plain.push_back(Timed(FillPlain));
    pick.push_back(Timed(FillPick));
    bare.push_back(Timed(Bare));
    sorted.push_back(Timed(BareSorted));
    read.push_back(Timed(ReadOnce));
  }
  for (auto* v : {&plain, &pick, &bare, &sorted, &read})
    std::nth_element(v->begin(), v->begin() + 10, v->end());
  double r1 = plain[10] / bare[10], r2 = pick[10] / bare[10];
  std::printf(
      "fill of %d contacts: store %.2f ms, in a pick %.2f ms, from memory %.2f ms; "
      "ratios %.2f and %.2f (bound %.1f); one read of the file %.2f ms (%.2f times the bare "
      "fill), fills %.2f and %.2f times as long; sorted from memory %.2f ms (%.2f times the bare "
      "fill), fills %.2f and %.2f times as long\n",
      kContacts, plain[10], pick[10], bare[10], r1, r2, kBound, read[10], read[10] / bare[10],
      plain[10] / read[10], pick[10] / read[10], sorted[10], sorted[10] / bare[10],
      plain[10] / sorted[10], pick[10] / sorted[10]);
  g_dialog->ClearRows();
  g_dialog->Destroy();
  lst::registry::ResetHives();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return lst::bench::WithinBound(r1, kBound) && lst::bench::WithinBound(r2, kBound) ? 0 : 1;
}
