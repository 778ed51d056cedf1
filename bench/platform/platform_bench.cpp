// Registry, INI files, named objects and protection as the libraries use them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/kobjects.h"
#include "platform/profile.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace {

std::string g_root;

// A five-level key under HKEY_CURRENT_USER, shared by all three registry benchmarks.
const char* kKey = "Software\\KANDRELDATA\\VQ\\Listara\\Settings";

void BM_RegQueryValue(benchmark::State& state) {
  HKEY key;
  // The key is created and EnableLog is set once, outside the timed loop, so only the query is
  // measured.
  RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD v = 1;
  RegSetValueEx(key, "EnableLog", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  for (auto _ : state) {
    DWORD out = 0, size = sizeof out;
    benchmark::DoNotOptimize(
        RegQueryValueEx(key, "enablelog", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size));
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegQueryValue);

// Open a five-level key, read one value, close: what a settings read does.
void BM_RegOpenReadClose(benchmark::State& state) {
  for (auto _ : state) {
    HKEY key;
    // The key exists only if BM_RegQueryValue or BM_RegSetValue ran earlier in this process.
    // Otherwise every open fails and only that failing open is timed.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char buf[260];
      DWORD size = sizeof buf;
      RegQueryValueEx(key, "EnableLog", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
      RegCloseKey(key);
    }
  }
}
BENCHMARK(BM_RegOpenReadClose);

void BM_RegSetValue(benchmark::State& state) {
  HKEY key;
  RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD v = 0;
  for (auto _ : state) {
    // Each write stores a new value: 1, then 2, and so on.
    ++v;
    RegSetValueEx(key, "Counter", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegSetValue);

// An INI file of N sections of five keys (an LDAP result file); read the last section's key.
std::string MakeIni(int sections) {
  // The section count is part of the file name, so the 10-section and 500-section files are
  // separate.
  std::string path = g_root + "/bench" + std::to_string(sections) + ".ini";
  std::string text;
  for (int s = 0; s < sections; ++s) {
    text += "[Entry" + std::to_string(s) + "]\r\n";
    for (const char* k : {"cn", "mail", "fax", "company", "department"})
      text += std::string(k) + "=value of " + k + " " + std::to_string(s) + "\r\n";
  }
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return path;
}

void BM_IniRead(benchmark::State& state) {
  int sections = static_cast<int>(state.range(0));
  std::string path = MakeIni(sections);
  // The last section written, for example "Entry499" when there are 500 sections.
  std::string section = "Entry" + std::to_string(sections - 1);
  char buf[260];
  for (auto _ : state)
    benchmark::DoNotOptimize(
        GetPrivateProfileString(section.c_str(), "fax", "", buf, sizeof buf, path.c_str()));
}
BENCHMARK(BM_IniRead)->Arg(10)->Arg(500);

void BM_IniWrite(benchmark::State& state) {
  std::string path = MakeIni(static_cast<int>(state.range(0)));
  int n = 0;
  for (auto _ : state)
    WritePrivateProfileString("Entry0", "fax", std::to_string(++n).c_str(), path.c_str());
}
BENCHMARK(BM_IniWrite)->Arg(10)->Arg(500);

void BM_NamedMutexCreateClose(benchmark::State& state) {
  // Creates a named mutex and closes it at once, so each iteration pays for both the creation and
  // the close.
  for (auto _ : state) CloseHandle(CreateMutex(nullptr, FALSE, "Bench\\Mutex"));
}
BENCHMARK(BM_NamedMutexCreateClose);

void BM_ProtectUnprotect(benchmark::State& state) {
  std::string secret = "a password of some length";
  std::vector<uint8_t> blob, back;
  for (auto _ : state) {
    // The same blob and back vectors are reused in every iteration, and the round trip runs on a
    // 25-byte secret.
    lst::ProtectData(reinterpret_cast<const uint8_t*>(secret.data()), secret.size(), blob);
    lst::UnprotectData(blob.data(), blob.size(), back);
  }
}
BENCHMARK(BM_ProtectUnprotect);

}  // namespace

int main(int argc, char** argv) {
  char templ[] = "/tmp/lstbench.XXXXXX";
  g_root = mkdtemp(templ);
  // The profile, the machine hive and the runtime directory all point into the temporary root,
  // before any benchmark touches them.
  setenv("USERPROFILE", (g_root + "/profile").c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (g_root + "/machine.db").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", g_root.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The hives are reset before their files are removed with the root.
  lst::registry::ResetHives();
  std::filesystem::remove_all(g_root);
  return 0;
}
