// The Selected lists' rebuild (selection file and store into records) plus the
// result file's write, for 400 destinations, against its floor: one parse of
// the selection file, 400 GetContact reads in one open and one write of the
// same bytes, flushed to the disk as the result file must be.  Prints the
// ratio of the medians against the bound.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_profile.h"
#include "common/langmodule.h"
#include "common/store_api.h"
#include "core/destinations/destination_lists.h"
#include "platform/dynlib.h"
#include "platform/profile.h"
#include "bench/bench_ratio.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::destinations;

constexpr int kEntries = 400;
constexpr double kBound = 2.0;

std::string g_root, g_common, g_book, g_sel, g_result, g_bytes;
HMODULE g_store = nullptr;

bool SetUp() {
  g_root = lst::bench::SetUpBenchProfile(LISTARA_STAGE_DIR);
  const char* stage = getenv("LISTARA_STAGE");
  g_common = std::string(stage && *stage ? stage : LISTARA_STAGE_DIR) + "/Common";
  HMODULE lang = lst::LoadLanguageModule(g_common);
  if (lang == nullptr) return false;
  g_book = lst::ReadLangString(lang, 148);
  FreeLibrary(lang);
  g_store = LoadLibrary((g_common + "/lststore.so").c_str());
  if (g_store == nullptr) return false;
  auto open = GetProc<lst::store::OpenFn>(g_store, "Open");
  auto close = GetProc<lst::store::CloseFn>(g_store, "Close");
  auto add = GetProc<lst::store::AddNewContactFn>(g_store, "AddNewContact");
  lst::store::OpenWithRetry(open, close, g_book.c_str(), 'w');
  for (int i = 1; i <= kEntries; ++i) {
    ContactRecord rec{};
    std::snprintf(rec.FirstName, sizeof rec.FirstName, "First%04d", i);
    std::snprintf(rec.LastName, sizeof rec.LastName, "Last%04d", i);
    std::snprintf(rec.FirstFaxNumber, sizeof rec.FirstFaxNumber, "+81 3 5555 %04d", i);
    std::snprintf(rec.EmailAddress, sizeof rec.EmailAddress, "person%04d@example.org", i);
    add(&rec, 0, lst::store::kAddContact, g_book.c_str());
  }
  close();
  SelectionScratchFile::Create();
  g_sel = SelectionScratchFile::ContactsPath();
  // Every other entry fax, the rest e-mail: 400 destinations.
  for (int i = 0; i < kEntries; ++i) {
    std::string s = "Entry" + std::to_string(i);
    WritePrivateProfileString(s.c_str(), "Contact ID: ", std::to_string(i + 1).c_str(), g_sel.c_str());
    WritePrivateProfileString(s.c_str(), "Image: ", i % 2 ? "2" : "3", g_sel.c_str());
    WritePrivateProfileString(s.c_str(), "Group Name: ", "", g_sel.c_str());
    WritePrivateProfileString(s.c_str(), "Group Key: ", "0", g_sel.c_str());
    WritePrivateProfileString(s.c_str(), "DB File: ", g_book.c_str(), g_sel.c_str());
    WritePrivateProfileString(s.c_str(), "Removal Status: ", "0", g_sel.c_str());
  }
  g_result = g_root + "/result.dat";
  DestinationLists lists;
  if (BuildDestinationLists(g_common, kEntries, lists) != 0 ||
      lists.fax.size() + lists.mail.size() != kEntries)
    return false;
  std::vector<EmailDestination> mail(lists.mail.begin(), lists.mail.end());
  std::vector<FaxDestination> fax(lists.fax.begin(), lists.fax.end());
  g_bytes = DestinationListBytes(mail, fax, RecordForm::kUtf16);
  return true;
}

void RebuildAndWrite() {
  DestinationLists lists;
  BuildDestinationLists(g_common, kEntries, lists);
  WriteDestinationLists(g_result, lists, RecordForm::kUtf16);
}

void Floor() {
  lst::ProfileSnapshot snap(g_sel.c_str());
  benchmark::DoNotOptimize(snap.HasSection("Entry0"));
  auto open = GetProc<lst::store::OpenFn>(g_store, "Open");
  auto close = GetProc<lst::store::CloseFn>(g_store, "Close");
  auto get = GetProc<lst::store::GetContactFn>(g_store, "GetContact");
  ContactRecord rec;
  lst::store::OpenWithRetry(open, close, g_book.c_str(), 'r');
  for (int i = 1; i <= kEntries; ++i) benchmark::DoNotOptimize(lst::store::GetContactInUse(get, &rec, i));
  close();
  int fd = ::open((g_root + "/floor.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  benchmark::DoNotOptimize(::write(fd, g_bytes.data(), g_bytes.size()));
  ::fsync(fd);
  ::close(fd);
}

void BM_RebuildAndWrite(benchmark::State& state) {
  for (auto _ : state) RebuildAndWrite();
}
void BM_Floor(benchmark::State& state) {
  for (auto _ : state) Floor();
}
BENCHMARK(BM_RebuildAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUp()) {
    std::fprintf(stderr, "cannot set up the pick\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> ms = lst::bench::InterleavedMediansMs({RebuildAndWrite, Floor}, 41);
  double ratio = ms[0] / ms[1];
  std::printf("rebuild and write of %d destinations: %.2f ms, floor %.2f ms; ratio %.2f (bound %.1f)\n",
              kEntries, ms[0], ms[1], ratio, kBound);
  FreeLibrary(g_store);
  lst::registry::ResetHives();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return lst::bench::WithinBound(ratio, kBound) ? 0 : 1;
}
