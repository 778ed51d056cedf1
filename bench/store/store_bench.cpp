// The store's enumeration and detail search over a full 3000-slot book, against
// one read of the whole contact file as the lower bound.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/langmodule.h"
#include "common/store_api.h"
#include "platform/dynlib.h"
#include "platform/registry.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::store;

constexpr int kContacts = 3000;
// 20 groups of 150 members cover all 3000 contacts.
constexpr int kGroups = 20;

// Global state shared by the benchmarks. SetUpBook fills in every field, and each benchmark reuses
// the loaded library and its function pointers.
struct Bench {
  std::string root;
  std::string book;        // the device book: 3000 slots
  std::string groupBook;
  // The full path of the contact file, used for direct file reads and sizes. book is the name
  // handed to the store calls.
  std::string bookPath;
  HMODULE lib = nullptr;
  OpenFn open;
  CloseFn close;
  AddNewContactFn addContact;
  AddNewGroupFn addGroup;
  PopulateContactFn populate;
  FindDetailContactFn findDetail;
};
Bench g;

// Returns an empty string when the language module cannot be loaded.
std::string LangString(const std::string& common, unsigned id) {
  HMODULE module = lst::LoadLanguageModule(common);
  std::string text = module ? lst::ReadLangString(module, id) : std::string();
  if (module) FreeLibrary(module);
  return text;
}

// A private profile and install key, the store library, and a full book with
// kGroups groups of 150 members each.
bool SetUpBook() {
  char templ[] = "/tmp/lststorebench.XXXXXX";
  if (mkdtemp(templ) == nullptr) return false;
  g.root = templ;
  const std::string install = LISTARA_STAGE_DIR;
  const std::string common = install + "/Common";
  setenv("USERPROFILE", (g.root + "/profile").c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (g.root + "/machine-hive.db").c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr,
                     0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                DWORD(install.size() + 1));
  RegCloseKey(key);

  const std::string folder = g.root + "/profile" + LangString(common, 520);
  fs::create_directories(folder);
  g.book = LangString(common, 150);
  g.groupBook = LangString(common, 151);
  // The path is built by joining the folder and the book string directly, with no separator added.
  g.bookPath = folder + g.book;

  g.lib = LoadLibrary((common + "/lststore.so").c_str());
  if (g.lib == nullptr) return false;
  g.open = GetProc<OpenFn>(g.lib, "Open");
  g.close = GetProc<CloseFn>(g.lib, "Close");
  g.addContact = GetProc<AddNewContactFn>(g.lib, "AddNewContact");
  g.addGroup = GetProc<AddNewGroupFn>(g.lib, "AddNewGroup");
  g.populate = GetProc<PopulateContactFn>(g.lib, "PopulateContact");
  g.findDetail = GetProc<FindDetailContactFn>(g.lib, "FindDetailContact");

  // The group book is opened once for all 20 groups. Contacts, in contrast, are opened and closed
  // around each add.
  OpenWithRetry(g.open, g.close, g.groupBook.c_str(), 'w');
  for (int k = 1; k <= kGroups; ++k) {
    char name[65] = {}, reading[65] = {}, reserved[8] = {};
    std::snprintf(name, sizeof name, "Group %d", k);
    g.addGroup(name, k, g.groupBook.c_str(), kCreateGroup, reading, reserved);
  }
  g.close();
  for (int i = 1; i <= kContacts; ++i) {
    ContactRecord rec{};
    std::snprintf(rec.FirstName, sizeof rec.FirstName, "First%04d", i);
    std::snprintf(rec.LastName, sizeof rec.LastName, "Last%04d", i);
    std::snprintf(rec.FirstFaxNumber, sizeof rec.FirstFaxNumber, "+81 3 5555 %04d", i);
    std::snprintf(rec.EmailAddress, sizeof rec.EmailAddress, "person%04d@example.org", i);
    std::snprintf(rec.CompanyName, sizeof rec.CompanyName, "Company %d", i % 50);
    // With kGroups * 150 = 3000, every contact falls into a group. For example, i = 150 gives
    // group 1 and i = 151 gives (150 / 150) + 1 = 2.
    const int group = i <= kGroups * 150 ? (i - 1) / 150 + 1 : 0;
    OpenWithRetry(g.open, g.close, g.book.c_str(), 'w');
    g.addContact(&rec, group, kAddContact, g.book.c_str());
    g.close();
  }
  return true;
}

// Lower bound: one read of the whole contact file.
void BM_ReadWholeFile(benchmark::State& state) {
  // The buffer is sized once, from the file as SetUpBook left it.
  std::vector<char> buf(size_t(fs::file_size(g.bookPath)));
  for (auto _ : state) {
    int fd = ::open(g.bookPath.c_str(), O_RDONLY);
    ssize_t n = ::read(fd, buf.data(), buf.size());
    ::close(fd);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

// The viewer's list filling: Open, PopulateContact until -7, Close.
void BM_PopulateContact(benchmark::State& state) {
  int64_t contacts = 0;
  for (auto _ : state) {
    OpenWithRetry(g.open, g.close, g.book.c_str(), 'r');
    ContactRecord rec;
    while (g.populate(&rec, 1) > 0) ++contacts;
    g.close();
  }
  state.counters["contacts"] = benchmark::Counter(double(contacts) / double(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(g.bookPath)));
}
BENCHMARK(BM_PopulateContact)->Unit(benchmark::kMillisecond);

// A whole detail search: calls until the end of the file.  The criterion's value
// picks the number of hits: one contact, or every contact.
void RunSearch(benchmark::State& state, const char* value, int mode) {
  FindCriterion criterion{};
  // The batch lives in a heap buffer of exactly sizeof(FindResultBatch) bytes.
  std::vector<char> batchBytes(sizeof(FindResultBatch));
  auto* batch = reinterpret_cast<FindResultBatch*>(batchBytes.data());
  // The label comes from the language module once, outside the timed loop.
  std::string label = LangString(std::string(LISTARA_STAGE_DIR) + "/Common", 139);
  int64_t hits = 0;
  for (auto _ : state) {
    std::strcpy(criterion.Label, label.c_str());
    std::strcpy(criterion.Value, value);
    criterion.MatchMode = mode;
    OpenWithRetry(g.open, g.close, g.book.c_str(), 'r');
    for (;;) {
      // The batch is cleared before every call, so each result is read from an empty batch.
      std::memset(batch, 0, sizeof *batch);
      // Any return other than 1 ends the search. Each return of 1 counts as one hit.
      if (g.findDetail(&criterion, 1, batch, g.book.c_str()) != 1) break;
      ++hits;
    }
    g.close();
  }
  // Total hits divided by iterations gives the hits per whole search.
  state.counters["hits"] = benchmark::Counter(double(hits) / double(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(g.bookPath)));
}

// Only contact 3000 has the first name First3000; the value is compared with kMatchEquals.
void BM_FindDetailOneHit(benchmark::State& state) { RunSearch(state, "first3000", kMatchEquals); }
BENCHMARK(BM_FindDetailOneHit)->Unit(benchmark::kMillisecond);

// Every first name begins with "First", and the value is matched with kMatchBeginsWith.
void BM_FindDetailEveryContact(benchmark::State& state) { RunSearch(state, "first", kMatchBeginsWith); }
BENCHMARK(BM_FindDetailEveryContact)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUpBook()) {
    std::fprintf(stderr, "cannot set up the store book\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The store library is unloaded first. Then the hives are reset, and only after that are the
  // files under the root removed.
  FreeLibrary(g.lib);
  lst::registry::ResetHives();
  std::error_code ec;
  fs::remove_all(g.root, ec);
  return 0;
}
