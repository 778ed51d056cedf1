// CSV export and import of a 3000-contact, 200-group book, each against its
// bound in the same run: export against one sequential read of the contact file
// plus one write of the CSV's bytes; import against one read of the CSV plus a
// raw write of a contact file of the same records.  Prints the ratios of the
// medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_profile.h"
#include "common/langmodule.h"
#include "core/destinations/csv_export.h"
#include "core/destinations/csv_import.h"
#include "platform/dynlib.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::destinations;
using namespace lst::store;

constexpr int kContacts = 3000;
constexpr int kGroups = 200;

// Shared state: SetUp fills it, and the timed functions read the book folder, the CSV path and the
// store's bound entry points from it.
struct Bench {
  std::string root, folder, csv;
  HMODULE lib = nullptr;
  CsvStoreApi api;
  CsvExportJob job;
  CsvImportFiles files;
};
Bench g;

// The device book (3000 slots) with 200 groups of 15 members.
bool SetUp() {
  // Makes the throwaway root with its profile; the store library is loaded from the build's stage
  // folder under Common.
  g.root = lst::bench::SetUpBenchProfile(LISTARA_STAGE_DIR);
  g.folder = g.root + "/profile/Listara/";
  const std::string common = std::string(LISTARA_STAGE_DIR) + "/Common";
  g.lib = LoadLibrary((common + "/lststore.so").c_str());
  if (g.lib == nullptr || !g.api.BindExport(g.lib) || !g.api.BindImport(g.lib)) return false;
  HMODULE lang = lst::LoadLanguageModule(common);
  if (lang == nullptr) return false;
  // File names come from the language module by resource id: two for the export job's book, and
  // two others for the files the import writes into.
  g.job.contactFile = lst::ReadLangString(lang, 150);
  g.job.groupFile = lst::ReadLangString(lang, 151);
  g.files = {lst::ReadLangString(lang, 157), lst::ReadLangString(lang, 158), "", ""};
  FreeLibrary(lang);
  g.files.contactPath = g.folder + g.files.contactFile;
  g.files.groupPath = g.folder + g.files.groupFile;
  g.job.bookKind = kCsvDevice;
  g.job.path = g.csv = g.root + "/book.csv";
  // All 200 groups go in under one open of the group file.
  OpenWithRetry(g.api.Open, g.api.Close, g.job.groupFile.c_str(), 'w');
  for (int k = 1; k <= kGroups; ++k) {
    char name[65] = {}, reading[65] = {}, reserved[8] = {};
    std::snprintf(name, sizeof name, "Group %d", k);
    std::snprintf(reading, sizeof reading, "Reading, %d", k);
    g.api.AddNewGroup(name, k, g.job.groupFile.c_str(), kCreateGroup, reading, reserved);
    g.job.groups.push_back({k, name});
  }
  g.api.Close();
  for (int i = 1; i <= kContacts; ++i) {
    ContactRecord rec{};
    std::snprintf(rec.FirstName, sizeof rec.FirstName, "First%04d", i);
    std::snprintf(rec.LastName, sizeof rec.LastName, "Last%04d", i);
    std::snprintf(rec.FirstFaxNumber, sizeof rec.FirstFaxNumber, "+81-3-5555-%04d", i);
    std::snprintf(rec.EmailAddress, sizeof rec.EmailAddress, "person%04d@example.org", i);
    // Company names hold a comma and the notes hold a CR LF and double quotes, so the CSV carries
    // fields that need quoting.
    std::snprintf(rec.CompanyName, sizeof rec.CompanyName, "Company, %d", i % 50);
    std::snprintf(rec.Notes, sizeof rec.Notes, "Line one\r\nLine \"two\" %d", i);
    // Each contact is added under its own open and close of the contact file. (i - 1) % 200 + 1
    // puts contact 1 in group 1, contact 200 in group 200 and contact 201 back in group 1, so each
    // group gets 15 members.
    OpenWithRetry(g.api.Open, g.api.Close, g.job.contactFile.c_str(), 'w');
    g.api.AddNewContact(&rec, (i - 1) % kGroups + 1, kAddContact, g.job.contactFile.c_str());
    g.api.Close();
  }
  CsvSink sink;
  // This first export checks that the pipeline works and leaves book.csv on disk. ExportBound and
  // ImportBound read that file's size, so they must run after it.
  return ExportCsv(g.job, g.api, sink) == CsvExportResult::Done;
}

void Export() {
  CsvSink sink;
  // Medians has no error path, so a failed export aborts the program rather than timing a short
  // run.
  if (ExportCsv(g.job, g.api, sink) != CsvExportResult::Done) std::abort();
}

// One sequential read of the contact file and one write of the CSV's bytes.
void ExportBound() {
  // Static buffers keep their capacity between calls, so after the first call no allocation is
  // timed, only the read and the write.
  static std::vector<char> in, out;
  std::string contacts = g.folder + g.job.contactFile;
  in.resize(size_t(fs::file_size(contacts)));
  // Only the byte count matters here; it matches the CSV's size.
  out.assign(size_t(fs::file_size(g.csv)), 'x');
  int fd = ::open(contacts.c_str(), O_RDONLY);
  benchmark::DoNotOptimize(::read(fd, in.data(), in.size()));
  ::close(fd);
  fd = ::open((g.root + "/bound.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  benchmark::DoNotOptimize(::write(fd, out.data(), out.size()));
  ::close(fd);
}

void Import() {
  CsvSink sink;
  // The import book is emptied first, so every run imports the 3000 records into the same starting
  // state.
  if (EmptyImportBook(g.files) != 0 ||
      ImportCsv(g.csv, g.api, g.files, sink) != CsvImportResult::Done)
    std::abort();
}

// One read of the CSV and one raw write of a contact file of the same records.
void ImportBound() {
  static std::vector<char> in, out;
  in.resize(size_t(fs::file_size(g.csv)));
  // A fixed 3004 bytes plus one ContactRecord per contact.
  out.assign(size_t(3004) + size_t(kContacts) * sizeof(ContactRecord), 'x');
  int fd = ::open(g.csv.c_str(), O_RDONLY);
  benchmark::DoNotOptimize(::read(fd, in.data(), in.size()));
  ::close(fd);
  fd = ::open((g.root + "/raw.cnt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  benchmark::DoNotOptimize(::write(fd, out.data(), out.size()));
  ::close(fd);
}

// The same records written straight through the store, one AddNewContact each,
// with their memberships: what the store itself costs.
void StoreWrites() {
  ContactRecord rec{};
  // Starts from no files, then rebuilds 200 groups and 3000 bare contacts with the same group
  // spread as SetUp.
  std::remove(g.files.contactPath.c_str());
  std::remove(g.files.groupPath.c_str());
  OpenWithRetry(g.api.Open, g.api.Close, g.files.groupFile.c_str(), 'w');
  for (int k = 1; k <= kGroups; ++k) {
    char name[65] = "G", reading[65] = {}, reserved[8] = {};
    g.api.AddNewGroup(name, k, g.files.groupFile.c_str(), kCreateGroup, reading, reserved);
  }
  g.api.Close();
  for (int i = 1; i <= kContacts; ++i) {
    std::memset(&rec, 0, sizeof rec);
    std::snprintf(rec.FirstName, sizeof rec.FirstName, "First%04d", i);
    OpenWithRetry(g.api.Open, g.api.Close, g.files.contactFile.c_str(), 'w');
    g.api.AddNewContact(&rec, (i - 1) % kGroups + 1, kAddContact, g.files.contactFile.c_str());
    g.api.Close();
  }
}

void BM_Export(benchmark::State& s) { for (auto _ : s) Export(); }
void BM_ExportBound(benchmark::State& s) { for (auto _ : s) ExportBound(); }
void BM_Import(benchmark::State& s) { for (auto _ : s) Import(); }
void BM_ImportBound(benchmark::State& s) { for (auto _ : s) ImportBound(); }
void BM_StoreWrites(benchmark::State& s) { for (auto _ : s) StoreWrites(); }
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreWrites)->Unit(benchmark::kMillisecond);

// Medians of a case and its bound, timed in turns so that both see the same load.
std::pair<double, double> Medians(const std::function<void()>& work,
                                  const std::function<void()>& bound, int runs) {
  std::vector<double> a, b;
  auto time = [](const std::function<void()>& f) {
    auto s = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count();
  };
  for (int i = 0; i < runs; ++i) {
    a.push_back(time(work));
    b.push_back(time(bound));
  }
  std::nth_element(a.begin(), a.begin() + runs / 2, a.end());
  // With the default 11 runs, element 5 of each partly sorted list is the median. runs must be at
  // least 1, and main returns before this when it is 0.
  std::nth_element(b.begin(), b.begin() + runs / 2, b.end());
  return {a[size_t(runs / 2)], b[size_t(runs / 2)]};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--ratio_runs=", 13) == 0) runs = std::max(0, std::atoi(argv[i] + 13));
  benchmark::Initialize(&argc, argv);
  if (!SetUp()) {
    std::fprintf(stderr, "benchmark set-up failed\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (runs == 0) {  // the benchmarks only
    FreeLibrary(g.lib);
    fs::remove_all(g.root);
    return 0;
  }
  auto [exp, expBound] = Medians(Export, ExportBound, runs);
  auto [imp, impBound] = Medians(Import, ImportBound, runs);
  // Import is timed a third time only to alternate with StoreWrites; that median is dropped, and
  // the second pass's value is printed.
  auto [imp2, store] = Medians(Import, StoreWrites, runs);
  (void)imp2;
  std::printf("export %.1f ms, bound %.1f ms: ratio %.2f\n", exp, expBound, exp / expBound);
  std::printf("import %.1f ms, bound %.1f ms: ratio %.2f (store's own writes %.1f ms: ratio %.2f)\n",
              imp, impBound, imp / impBound, store, imp / store);
  FreeLibrary(g.lib);
  std::error_code ec;
  // The error_code form reports failure through ec instead of throwing.
  fs::remove_all(g.root, ec);
  return 0;
}
