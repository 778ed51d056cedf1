#include "fuzz/fuzz_util.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::fuzz {
namespace {
std::string g_dir;
int g_codePage = 0;

void RemoveScratch() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}
}  // namespace

const std::string& ScratchDir() {
  if (!g_dir.empty()) return g_dir;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/lstfuzz.XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_dir = templ;
  std::atexit(RemoveScratch);
  std::string profile = g_dir + "/profile", tmp = g_dir + "/tmp";
  mkdir(profile.c_str(), 0700);
  mkdir(tmp.c_str(), 0700);
  setenv("USERPROFILE", profile.c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", g_dir.c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (g_dir + "/machine-hive.db").c_str(), 1);
  return g_dir;
}

void UseCodePage(int codePage) {
  if (codePage == g_codePage) return;
  g_codePage = codePage;
  setenv("LISTARA_CODEPAGE", std::to_string(codePage).c_str(), 1);
  lst::cp::ResetAnsiCodePage();
}

std::string UseStagedInstall() {
  std::string data = ScratchDir() + "/profile/Listara/";
  mkdir(data.c_str(), 0700);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr, 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot register the install folder\n");
    std::abort();
  }
  const std::string stage = LISTARA_STAGE_DIR;
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(stage.c_str()),
                static_cast<DWORD>(stage.size() + 1));
  RegCloseKey(key);
  // Libraries loaded by name stay loaded: libFuzzer keeps the coverage counters
  // of every instrumented library it saw, and an unloaded one would leave them
  // dangling.
  for (const char* lib : {"lstres6.so", "lststore.so"}) {
    std::string path = stage + "/Common/" + lib;
    if (access(path.c_str(), F_OK) == 0) dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
  }
  // Boxes are answered at once.
  SetMessageBoxHandler([](HWND, const char*, const char*, UINT) { return IDOK; });
  return data;
}

bool WholeCharacters(const std::string& text) {
  if (lst::cp::AnsiCodePage() == 65001) {
    bool ok = true;
    lst::cp::ToUtf8(text, 65001, &ok);
    return ok;
  }
  return lst::cp::WholeCharPrefix(text.c_str(), text.size(), text.size()) == text.size();
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace lst::fuzz
