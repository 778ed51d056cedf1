#include "fuzz/fuzz_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"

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
