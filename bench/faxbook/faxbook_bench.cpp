// A 1000-contact, 50-group book downloaded from the device simulator by the
// engine (one GET per cell), and the same two tables walked by net-snmp's
// snmpwalk (one GETNEXT per cell) for comparison.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "faxbook/engine.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/peers/device/device_sim.h"

namespace {

constexpr int kContacts = 1000;
constexpr int kGroups = 50;
std::string g_root;

std::string BookJson() {
  // Builds the simulator's book as JSON: 1000 contacts and 50 groups with numbered column keys.
  std::string j = R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "contacts": [)";
  for (int i = 1; i <= kContacts; ++i) {
    std::string n = std::to_string(i);
    if (i > 1) j += ",";
    // Field "8" of contact i is i % 50 + 1, so contact 1 lands in group 2 and contact 50 in group
    // 1.
    j += R"({"3": "Contact )" + n + R"(", "4": "03)" + n + R"(", "5": 1, "8": )" +
         std::to_string(i % kGroups + 1) + R"(, "9": "KANA", "10": "Last)" + n +
         R"(", "11": "First", "22": "c)" + n + R"(@example.com", "29": "Company", "30": "Dept", "31": "Note", "37": )" +
         n + "}";
  }
  j += R"(], "groups": [)";
  for (int g = 1; g <= kGroups; ++g) {
    std::string n = std::to_string(g);
    if (g > 1) j += ",";
    j += R"({"2": )" + n + R"(, "3": "Group )" + n + R"(", "4": "GROUP", "6": "g)" + n +
         R"(@example.com", "8": )" + n + R"(, "9": 1, "10": )" + n + "}";
  }
  return j + "]}";
}

// Ignores progress calls, so only the download is timed.
class NoProgress : public lst::faxbook::ProgressSink {
 public:
  void SetRange(int) override {}
  void SetPos(int) override {}
};

void BM_EngineDownload(benchmark::State& state) {
  std::atomic<bool> cancel{false};
  NoProgress progress;
  for (auto _ : state) {
    int r = lst::faxbook::DownloadFaxBook("127.0.0.1", cancel, progress);
    // Any result other than kResultFull marks the run as failed.
    if (r != lst::faxbook::kResultFull) state.SkipWithError("download failed");
  }
  // Counts 1000 × 31 + 50 × 9 = 31,450 items per iteration.
  state.SetItemsProcessed(state.iterations() * (kContacts * 31 + kGroups * 9));
}

// The same download over SNMPv3 (HMAC-SHA, AES-128): one session per cell.
void BM_EngineDownloadV3(benchmark::State& state) {
  HKEY key = nullptr;
  // Switches the engine to SNMPv3 for this run through the user settings and names the credentials
  // file it should read.
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KANDRELDATA\\Discovery\\Listara", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  auto set = [key](const char* name, const std::string& v) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                  static_cast<DWORD>(v.size() + 1));
  };
  std::string idFile = g_root + "/profile/device.id";
  set("Last Selected SNMP Version", "V3");
  set("IDFilePath", idFile);
  const char* stage = getenv("LISTARA_STAGE");
  std::string common = std::string(stage && *stage ? stage : LISTARA_STAGE_DIR) + "/Common";
  HMODULE crypto = LoadLibrary((common + "/lstcrypt.so").c_str());
  auto encrypt = crypto ? GetProc<EncryptIDFileSizedFn>(crypto, "EncryptIDFileSized") : nullptr;
  int auth = 2, priv = 4;
  // Writes the simulator's user and passwords into the id file through lstcrypt.so. If the library
  // or the function is missing, or the write fails, the run is marked failed.
  if (!encrypt || !encrypt(idFile.c_str(), "TAG", lst::test::DeviceSim::kUserSha,
                           lst::test::DeviceSim::kAuthPassword,
                           lst::test::DeviceSim::kPrivPassword, &auth, &priv, kIdFileTextSize))
    state.SkipWithError("cannot write the credentials file");
  if (crypto) FreeLibrary(crypto);
  // Runs the plain download body with this state, so it shares the item count and the failure
  // check. Afterwards the version goes back to V1, so later benchmarks use SNMPv1.
  BM_EngineDownload(state);
  set("Last Selected SNMP Version", "V1");
  RegCloseKey(key);
}

// Walks one table with snmpwalk in a forked child, with a 1-second timeout and no retry. It
// returns the exit status, or -1 if the child did not exit normally.
int Walk(const char* table) {
  pid_t pid = fork();
  if (pid == 0) {
    // Loads no MIBs and keeps net-snmp's configuration and persistent folders inside the throwaway
    // root.
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "", 1);
    setenv("SNMPCONFPATH", g_root.c_str(), 1);
    setenv("SNMP_PERSISTENT_DIR", g_root.c_str(), 1);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execlp("snmpwalk", "snmpwalk", "-v1", "-c", "public", "-On", "-t", "1", "-r", "0",
           "127.0.0.1", table, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_SnmpwalkTables(benchmark::State& state) {
  for (auto _ : state) {
    if (Walk("1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1") != 0 ||
        Walk("1.3.6.1.4.1.32473.2.3.50.1.3.22.2.1") != 0)
      state.SkipWithError("snmpwalk failed");
  }
  state.SetItemsProcessed(state.iterations() * (kContacts * 31 + kGroups * 9));
}

// Each benchmark runs exactly one iteration.
BENCHMARK(BM_EngineDownload)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineDownloadV3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SnmpwalkTables)->Unit(benchmark::kMillisecond)->Iterations(1);

void SetUpProfile() {
  char templ[] = "/tmp/lstbench.XXXXXX";
  // mkdtemp rewrites templ in place with the name of the folder it made.
  g_root = mkdtemp(templ);
  std::filesystem::create_directories(g_root + "/profile/Listara");
  setenv("USERPROFILE", (g_root + "/profile").c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (g_root + "/machine-hive.db").c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  const char* stage = getenv("LISTARA_STAGE");
  std::string install = stage && *stage ? stage : LISTARA_STAGE_DIR;
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // Registers the install folder: LISTARA_STAGE when set and non-empty, else the compiled-in stage
  // folder. The size counts the terminating zero byte.
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                static_cast<DWORD>(install.size() + 1));
  RegCloseKey(key);
  // No failure log during the run.
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KANDRELDATA\\Listara\\Settings", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD off = 0;
  RegSetValueEx(key, "EnableLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  if (!lst::test::InPrivateNetworkNamespace()) {
    std::cerr << "faxbook_bench: run it in a private network namespace "
                 "(tests/netns-run.sh faxbook_bench)\n";
    return 77;
  }
  SetUpProfile();
  lst::test::DeviceSim sim(g_root + "/device");
  std::string why;
  if (!sim.StartWithJson(BookJson(), &why)) {
    std::cerr << "faxbook_bench: " << why << "\n";
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The simulator stops before its folder under g_root is removed.
  sim.Stop();
  std::filesystem::remove_all(g_root);
  return 0;
}
