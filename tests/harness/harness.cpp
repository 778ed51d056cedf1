#include "tests/harness/harness.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

std::string SourceDir() { return EnvOr("LISTARA_SOURCE", LISTARA_SOURCE_DIR); }
std::string StageDir() { return EnvOr("LISTARA_STAGE", LISTARA_STAGE_DIR); }

void ListaraTest::SetUp() {
  std::string base = EnvOr("LISTARA_TEST_TMP", "/tmp");
  std::string templ = base + "/lsttest.XXXXXX";
  ASSERT_NE(mkdtemp(templ.data()), nullptr) << "cannot create a test folder in " << base;
  root_ = templ;
  profile_ = root_ + "/profile";
  install_ = root_ + "/install";
  common_ = install_ + "/Common";
  runtime_ = root_ + "/run";
  temp_ = root_ + "/tmp";
  machineHive_ = root_ + "/machine-hive.db";
  for (const auto& d : {profile_, common_, temp_}) fs::create_directories(d);
  fs::create_directories(runtime_);
  chmod(runtime_.c_str(), 0700);

  setenv("USERPROFILE", profile_.c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", machineHive_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  setenv("TMPDIR", temp_.c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  unsetenv("LISTARA_WINVER");
  lst::cp::ResetAnsiCodePage();
  lst::registry::ResetHives();

  // The install folder links what the build staged.
  std::error_code ec;
  fs::path stage = StageDir();
  for (const auto& e : fs::directory_iterator(stage, ec)) {
    if (e.path().filename() == "Common") continue;
    fs::create_symlink(e.path(), fs::path(install_) / e.path().filename(), ec);
  }
  for (const auto& e : fs::directory_iterator(stage / "Common", ec))
    fs::create_symlink(e.path(), fs::path(common_) / e.path().filename(), ec);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0,
                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            (LONG)ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "InstallLocation", 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(install_.c_str()),
                          static_cast<DWORD>(install_.size() + 1)),
            (LONG)ERROR_SUCCESS);
  RegCloseKey(key);
}

void ListaraTest::TearDown() {
  lst::registry::ResetHives();
  std::error_code ec;
  if (!root_.empty() && !std::getenv("LISTARA_KEEP_TEST_FILES")) fs::remove_all(root_, ec);
}

CodePageScope::CodePageScope(int codePage) {
  if (const char* v = std::getenv("LISTARA_CODEPAGE")) {
    had_ = true;
    saved_ = v;
  }
  setenv("LISTARA_CODEPAGE", std::to_string(codePage).c_str(), 1);
  lst::cp::ResetAnsiCodePage();
}

CodePageScope::~CodePageScope() {
  if (had_)
    setenv("LISTARA_CODEPAGE", saved_.c_str(), 1);
  else
    unsetenv("LISTARA_CODEPAGE");
  lst::cp::ResetAnsiCodePage();
}

BoxRecorder::BoxRecorder() {
  previous_ = SetMessageBoxHandler([this](HWND owner, const char* text, const char* caption,
                                          UINT flags) {
    boxes.push_back({owner, text ? text : "", caption ? caption : "", flags});
    if (onShow) onShow(boxes.back());
    return answer;
  });
}

BoxRecorder::~BoxRecorder() { SetMessageBoxHandler(previous_); }

std::string WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

HiveWriteLock::HiveWriteLock() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) == ERROR_SUCCESS)
    RegCloseKey(key);
  std::string hive = lst::JoinPath(lst::UserProfileDir(), ".listara/user-hive.db");
  char flagTemplate[] = "/tmp/lsthivelock.XXXXXX";
  int fd = mkstemp(flagTemplate);
  if (fd < 0) return;
  close(fd);
  std::string flag = flagTemplate;
  fs::remove(flag);
  const char* script =
      "import sqlite3, sys, time\n"
      "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
      "c.execute('BEGIN IMMEDIATE')\n"
      "open(sys.argv[2], 'w').close()\n"
      "time.sleep(3600)\n";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/usr/bin/python3", "python3", "-c", script, hive.c_str(), flag.c_str(), (char*)nullptr);
    _exit(127);
  }
  pid_ = pid;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (!(held_ = fs::exists(flag)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  fs::remove(flag);
}

HiveWriteLock::~HiveWriteLock() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace lst::test
