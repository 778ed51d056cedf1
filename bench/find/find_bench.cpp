// A find over a 3000-contact book where every contact matches, from Find Now to
// the sorted, striped results list, against the store's FindDetailContact scan
// of that book plus a bare wxListCtrl filled with 3000 rows.  Prints the ratio
// of the medians against the bound.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_profile.h"
#include "common/langmodule.h"
#include "common/store_api.h"
#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "manager/find/find_dialog.h"
#include "platform/dynlib.h"
#include "platform/msgbox.h"
#include "bench/bench_ratio.h"

namespace {

// Each of the 3000 contacts gets a first name starting with "Person", and the exit status requires
// the find to show exactly this many rows.
constexpr int kContacts = 3000;
// The most that the find's median time may be, as a multiple of the median time of Bound.
constexpr double kBound = 1.5;

std::string g_common, g_book;
HMODULE g_store = nullptr;
// Created once in SetUp and reused by every call of Find; main destroys it only after the timed
// runs and reads its shown rows.
lst::mngr::CMNGRFind* g_dialog = nullptr;
wxFrame* g_frame = nullptr;

int QuietBox(HWND, const char*, const char*, UINT) { return IDOK; }

// Builds the book with the store library, then opens the find dialog with a source and a name
// value, so each Find only has to press Find Now.
bool SetUp() {
  std::string install = LISTARA_STAGE_DIR;
  g_common = install + "/Common";
  g_store = LoadLibrary((g_common + "/lststore.so").c_str());
  if (!g_store) return false;
  HMODULE lang = lst::LoadLanguageModule(g_common);
  g_book = lst::ReadLangString(lang, 150);  // the device book holds 3000
  FreeLibrary(lang);
  auto open = GetProc<lst::store::OpenFn>(g_store, "Open");
  auto close = GetProc<lst::store::CloseFn>(g_store, "Close");
  auto add = GetProc<lst::store::AddNewContactFn>(g_store, "AddNewContact");
  lst::store::OpenWithRetry(open, close, g_book.c_str(), 'w');
  for (int i = 1; i <= kContacts; ++i) {
    ContactRecord rec{};
    // The first name's number is (i * 7919) % 10000, so the rows do not come out in insertion
    // order: i = 1 gives "Person7919" and i = 2 gives 15838 % 10000, which is "Person5838".
    std::snprintf(rec.FirstName, sizeof rec.FirstName, "Person%04d", (i * 7919) % 10000);
    std::snprintf(rec.LastName, sizeof rec.LastName, "Last%04d", i);
    std::snprintf(rec.FirstFaxNumber, sizeof rec.FirstFaxNumber, "+81 3 5555 %04d", i);
    std::snprintf(rec.EmailAddress, sizeof rec.EmailAddress, "person%04d@example.org", i);
    add(&rec, 0, lst::store::kAddContact, g_book.c_str());
  }
  close();
  if (!lst::ui::EnsureWx()) return false;
  // Message boxes answer IDOK at once, so no box can block a timed find.
  lst::SetMessageBoxHandler(QuietBox);
  FindContactRequest request{};
  g_dialog = new lst::mngr::CMNGRFind(nullptr, request);
  if (!g_dialog->OnInitDialog()) return false;
  g_dialog->source()->SetSelection(1);
  g_dialog->simplePage()->name_->ChangeValue("person");
  g_dialog->Show();
  g_frame = new wxFrame(nullptr, wxID_ANY, "bare");
  g_frame->Show();
  return true;
}

void Find() {
  g_dialog->OnFindNow();
  // Events are pumped until the dialog reports the search finished; after that, WaitForSearch
  // joins what remains and Update forces the list to repaint.
  lst::ui::PumpUntil([] { return !g_dialog->SearchRunning(); });
  g_dialog->WaitForSearch();
  g_dialog->results()->Update();
}

// The reference cost: a FindDetailContact scan for the same value, plus a wxListCtrl filled with
// one row per hit and then destroyed, so every call pays for building the control.
void Bound() {
  auto open = GetProc<lst::store::OpenFn>(g_store, "Open");
  auto close = GetProc<lst::store::CloseFn>(g_store, "Close");
  auto find = GetProc<lst::store::FindDetailContactFn>(g_store, "FindDetailContact");
  FindCriterion c{};
  std::strcpy(c.Label, "Name");
  std::strcpy(c.Value, "person");
  auto batch = std::make_unique<FindResultBatch>();
  lst::store::OpenWithRetry(open, close, g_book.c_str(), 'r');
  int hits = 0;
  // Each call that returns 1 counts as one hit; any other return ends the scan. The batch is
  // zeroed after each hit so the next call starts from an empty batch.
  while (find(&c, 1, batch.get(), g_book.c_str()) == 1) {
    ++hits;
    std::memset(batch.get(), 0, sizeof(FindResultBatch));
  }
  close();
  auto* list = new wxListCtrl(g_frame, wxID_ANY, wxDefaultPosition, wxSize(600, 300), wxLC_REPORT);
  list->InsertColumn(0, "Name");
  for (int i = 0; i < hits; ++i) list->InsertItem(i, wxString::Format("Person %d", i));
  list->Update();
  list->Destroy();
}

void BM_FindAllInBook(benchmark::State& state) {
  for (auto _ : state) Find();
}
void BM_StoreScanAndBareList(benchmark::State& state) {
  for (auto _ : state) Bound();
}
BENCHMARK(BM_FindAllInBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreScanAndBareList)->Unit(benchmark::kMillisecond);

// One wall-clock run of f, in milliseconds.
double Time(void (*f)()) {
  auto s = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string root = lst::bench::SetUpBenchProfile(LISTARA_STAGE_DIR);
  if (!SetUp()) {
    std::fprintf(stderr, "cannot set up the book or the dialog\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> find, bound;
  // These nine paired runs, done outside Google Benchmark, are the only ones the ratio uses.
  for (int i = 0; i < 9; ++i) {
    find.push_back(Time(Find));
    bound.push_back(Time(Bound));
  }
  // nth_element with begin + 4 over nine values puts the median at index 4, which is what the
  // ratio compares.
  for (auto* v : {&find, &bound}) std::nth_element(v->begin(), v->begin() + 4, v->end());
  // Read after the last Find, so it counts that run's rows.
  const size_t rows = g_dialog->shownRows().size();
  double ratio = find[4] / bound[4];
  std::printf("find of %d contacts (%zu rows): %.2f ms; store scan and bare list %.2f ms; "
              "ratio %.2f (bound %.1f)\n",
              kContacts, rows, find[4], bound[4], ratio, kBound);
  g_dialog->Destroy();
  g_frame->Destroy();
  // Runs the window destruction that Destroy may defer, before the store library is unloaded.
  wxTheApp->ProcessPendingEvents();
  FreeLibrary(g_store);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rows == kContacts && lst::bench::WithinBound(ratio, kBound) ? 0 : 1;
}
