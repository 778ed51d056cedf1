// The device book import of a 3000-contact, 200-group fax book list into the
// store, against writing the same records through the store directly and against
// one raw write of a contact file of the same size (the lower bounds).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/langmodule.h"
#include "common/store_api.h"
#include "manager/app.h"
#include "manager/import/device_lists.h"
#include "manager/import/import.h"
#include "platform/dynlib.h"
#include "platform/registry.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::store;

constexpr int kContacts = 3000;
constexpr int kGroups = 200;

struct Bench {
  std::string root, profile, common, storeFolder;
  std::string contactFile, groupFile;  // store books of the device
  std::string groupList, contactList;  // the engine's list files
  std::string groupBytes, contactBytes;
};
Bench g;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every contact is a member of one group by fax, every tenth also by e-mail.
void MakeLists() {
  for (int i = 1; i <= kContacts; ++i) {
    int group = (i - 1) % kGroups + 1;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "0/*/Group %d/*/0/*/g%d@example.org/*/0311110000/*/%d/*/1/*/%d/*/GROUP%d/*/\n",
                  group, group, i, 500 + group, group);
    g.groupBytes += line;
    if (i % 10 == 0) {
      std::snprintf(line, sizeof line, "0/*/Group %d/*/0/*//*//*/%d/*/2/*/%d/*/GROUP%d/*/\n", group,
                    i, 500 + group, group);
      g.groupBytes += line;
    }
    std::snprintf(
        line, sizeof line,
        "FURI%04d/*/First%04d/*/Last%04d/*/Company %d/*/Sales/*/+81 3 5555 %04d/*//*/"
        "person%04d@example.org/*/A note/*//*//*//*/%d/*/12/*/34/*/sep/*/pw/*/"
        "1/*/2/*/1/*/0/*/1/*/0/*/1/*/2/*/2/*/0/*/2/*/3/*/140/*/s1/*/s2/*/s3/*/%d/*/1/*/\n",
        i, i, i, i % 50, i, i, i % 1000, i);
    g.contactBytes += line;
  }
}

void FreshBook() {
  fs::remove(fs::path(g.storeFolder) / g.contactFile);
  fs::remove(fs::path(g.storeFolder) / g.groupFile);
}

bool SetUp() {
  char templ[] = "/tmp/lstmngrbench.XXXXXX";
  if (mkdtemp(templ) == nullptr) return false;
  g.root = templ;
  g.profile = g.root + "/profile";
  const std::string install = LISTARA_STAGE_DIR;
  g.common = install + "/Common";
  setenv("USERPROFILE", g.profile.c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (g.root + "/machine-hive.db").c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr, 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                DWORD(install.size() + 1));
  RegCloseKey(key);
  lst::mngr::App().Construct();

  HMODULE lang = lst::LoadLanguageModule(g.common);
  if (lang == nullptr) return false;
  g.storeFolder = g.profile + lst::ReadLangString(lang, 520);
  g.contactFile = lst::ReadLangString(lang, 150);
  g.groupFile = lst::ReadLangString(lang, 151);
  FreeLibrary(lang);
  fs::create_directories(g.storeFolder);
  g.groupList = g.profile + "/fax_groupSnmpLst_Group.dat";
  g.contactList = g.profile + "/fax_SnmpLst_Contact.dat";
  MakeLists();
  return true;
}

lst::mngr::ListImportOptions Options() {
  lst::mngr::ListImportOptions o;
  o.convertOptions = true;
  o.groupList = g.groupList;
  o.contactList = g.contactList;
  o.contactFile = g.contactFile;
  o.groupFile = g.groupFile;
  return o;
}

// The whole list import: groups, memberships, contacts with their options.
void BM_ImportDeviceLists(benchmark::State& state) {
  HMODULE lang = lst::LoadLanguageModule(g.common);
  for (auto _ : state) {
    state.PauseTiming();
    FreshBook();
    WriteBytes(g.groupList, g.groupBytes);
    WriteBytes(g.contactList, g.contactBytes);
    state.ResumeTiming();
    lst::mngr::ImportContext ctx;
    ctx.lang = lang;
    ctx.caption = "Address Book";
    ctx.profile = g.profile;
    benchmark::DoNotOptimize(lst::mngr::ImportDeviceBookLists(ctx, Options()));
  }
  FreeLibrary(lang);
  state.counters["contacts"] = kContacts;
}
BENCHMARK(BM_ImportDeviceLists)->Unit(benchmark::kMillisecond);

// The same groups and records through the store with one Open per write, as any
// store caller makes them: the store's own cost without the list reading.
void BM_StoreWriteSameRecords(benchmark::State& state) {
  // The records as the import stored them.
  {
    FreshBook();
    WriteBytes(g.groupList, g.groupBytes);
    WriteBytes(g.contactList, g.contactBytes);
    HMODULE lang = lst::LoadLanguageModule(g.common);
    lst::mngr::ImportContext ctx;
    ctx.lang = lang;
    ctx.profile = g.profile;
    lst::mngr::ImportDeviceBookLists(ctx, Options());
    FreeLibrary(lang);
  }
  // Held as the import holds it, so the store's own loads of it stay cheap.
  HMODULE lang = lst::LoadLanguageModule(g.common);
  HMODULE lib = LoadLibrary((g.common + "/lststore.so").c_str());
  auto open = GetProc<OpenFn>(lib, "Open");
  auto close = GetProc<CloseFn>(lib, "Close");
  auto populate = GetProc<PopulateContactFn>(lib, "PopulateContact");
  auto addContact = GetProc<AddNewContactFn>(lib, "AddNewContact");
  auto addGroup = GetProc<AddNewGroupFn>(lib, "AddNewGroup");
  std::vector<ContactRecord> records;
  OpenWithRetry(open, close, g.contactFile.c_str(), 'r');
  ContactRecord r;
  while (populate(&r, 1) > 0) records.push_back(r);
  close();
  for (auto _ : state) {
    state.PauseTiming();
    FreshBook();
    state.ResumeTiming();
    for (int k = 1; k <= kGroups; ++k) {
      char name[65] = {}, reading[65] = {}, extra[8] = {};
      std::snprintf(name, sizeof name, "Group %d", k);
      OpenWithRetry(open, close, g.groupFile.c_str(), 'w');
      addGroup(name, k, g.groupFile.c_str(), kCreateGroup, reading, extra);
      close();
    }
    for (size_t i = 0; i < records.size(); ++i) {
      ContactRecord rec = records[i];
      rec.ContactKey = 0;
      OpenWithRetry(open, close, g.contactFile.c_str(), 'w');
      addContact(&rec, int(i % kGroups) + 1, kAddContact, g.contactFile.c_str());
      close();
    }
  }
  FreeLibrary(lib);
  FreeLibrary(lang);
  state.counters["contacts"] = double(records.size());
}
BENCHMARK(BM_StoreWriteSameRecords)->Unit(benchmark::kMillisecond);

// Lower bound: one write of a contact file of the same size.
void BM_RawWriteContactFile(benchmark::State& state) {
  std::vector<char> bytes(size_t(3004) + size_t(kContacts) * 2892, 'x');
  std::string path = g.root + "/raw.cnt";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RawWriteContactFile)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUp()) {
    std::fprintf(stderr, "benchmark set-up failed\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g.root);
  return 0;
}
