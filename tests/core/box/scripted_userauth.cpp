// A user-authentication module driven by a script, for the download's tests.
// $LISTARA_TEST_AUTH_SCRIPT lines: "setlang fail", "est ok|fail <user>\t<pwd>\t
// <domain>\t<mode>", "dialog ok|cancel <user>\t<pwd>\t<domain>" (one line per
// dialog, in order), "create fail".  Every call is appended to
// $LISTARA_TEST_AUTH_LOG.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void Log(const std::string& line) {
  std::ofstream(Env("LISTARA_TEST_AUTH_LOG"), std::ios::app) << line << "\n";
}

// The script lines that start with the word, with the word cut off.
std::vector<std::string> Script(const std::string& word) {
  std::vector<std::string> out;
  for (const auto& l : Lines(Env("LISTARA_TEST_AUTH_SCRIPT")))
    if (l.compare(0, word.size() + 1, word + " ") == 0) out.push_back(l.substr(word.size() + 1));
  return out;
}

std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  while (out.size() < 4) out.push_back("");
  return out;
}

void Put(char* dst, size_t size, const std::string& s) {
  std::memset(dst, 0, size);
  std::memcpy(dst, s.data(), std::min(s.size(), size - 1));
}

}  // namespace

extern "C" {

LST_API int SetLangDllPath(const char* path, int first) {
  Log(std::string("SetLangDllPath ") + path + " " + std::to_string(first));
  return Script("setlang").empty() ? 0 : 1;
}

LST_API int ReadEstFile(char*, char* user, char* pwd, char* domain, int* mode, const char* est) {
  Log(std::string("ReadEstFile ") + est);
  auto s = Script("est");
  if (s.empty() || s[0].compare(0, 3, "ok ") != 0) return 1;
  auto f = Fields(s[0].substr(3));
  Put(user, 512, f[0]);
  Put(pwd, 512, f[1]);
  Put(domain, 1024, f[2]);
  *mode = std::atoi(f[3].c_str());
  return 0;
}

LST_API int OpenUserAuthDlg(char*, char* user, char* pwd, char* domain, int flags,
                            const char* est) {
  int shown = 0;
  for (const auto& l : Lines(Env("LISTARA_TEST_AUTH_LOG"))) shown += l.rfind("OpenUserAuthDlg", 0) == 0;
  Log("OpenUserAuthDlg flags=" + std::to_string(flags) + " user=" + user + " domain=" + domain +
      " est=" + est);
  auto s = Script("dialog");
  if (static_cast<size_t>(shown) >= s.size() || s[shown].compare(0, 3, "ok ") != 0) return 0;
  auto f = Fields(s[shown].substr(3));
  Put(user, 512, f[0]);
  Put(pwd, 512, f[1]);
  Put(domain, 1024, f[2]);
  return 1;
}

LST_API int CreateEstFile(const char* spare, const char* user, const char* pwd, const char* domain,
                          int mode, const char* est, BYTE flag) {
  Log(std::string("CreateEstFile spare=") + spare + " user=" + user + " pwd=" + pwd +
      " domain=" + domain + " mode=" + std::to_string(mode) + " est=" + est +
      " flag=" + std::to_string(flag));
  return Script("create").empty() ? 0 : 1;
}

}  // extern "C"
