// The Java check: `java` scripts on a private PATH print what runtimes of each
// age print, and the real runtime of the machine.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/window/converter_rules.h"
#include "platform/env.h"
#include "platform/java_runtime.h"
#include "tests/harness/harness.h"

namespace {

class JavaCheckTest : public lst::test::ListaraTest {
 protected:
  // PATH is saved so TearDown can restore it. FakeJava and NoJavaOnPath set PATH to bin_ alone, so
  // only the script there can be found as java.
  void SetUp() override {
    ListaraTest::SetUp();
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    bin_ = root_ + "/bin";
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    ListaraTest::TearDown();
  }
  // A `java` that prints body to stderr and exits with code.
  void FakeJava(const std::string& body, int code = 0) {
    // The quoted 'END' heredoc hands body to cat unchanged, and cat writes it to stderr. The
    // script then exits with the given code.
    std::string script = lst::test::WriteFile(
        bin_ + "/java", "#!/bin/sh\n/bin/cat >&2 <<'END'\n" + body + "\nEND\nexit " +
                            std::to_string(code) + "\n");
    chmod(script.c_str(), 0755);
    setenv("PATH", bin_.c_str(), 1);
  }
  std::string savedPath_, bin_;
};

TEST_F(JavaCheckTest, VersionsOfEachAge) {
  // current holds the leading version as printed, such as 1.4 or 17. micro holds the part after
  // the second dot, up to '_', for 1.x versions, as with 1.4.1_07 giving 1. It stays empty for
  // newer numbering and for a bare 1.4.
  struct Case {
    const char* output;
    lst::JavaRuntime::Status status;
    const char* current;
    const char* micro;
    int message;
  } cases[] = {
      {"java version \"1.4.1_07\"\nJava(TM) 2 Runtime", lst::JavaRuntime::kFound, "1.4", "1", 449},
      {"java version \"1.4.2_19\"", lst::JavaRuntime::kFound, "1.4", "2", 0},
      {"java version \"1.4\"", lst::JavaRuntime::kFound, "1.4", "", 342},
      {"java version \"1.3.1\"", lst::JavaRuntime::kFound, "1.3", "1", 449},
      {"java version \"1.5.0\"", lst::JavaRuntime::kFound, "1.5", "0", 0},
      {"openjdk version \"17.0.15\" 2025-04-15\nOpenJDK Runtime", lst::JavaRuntime::kFound, "17",
       "", 0},
      {"openjdk version \"21-ea\"", lst::JavaRuntime::kFound, "21", "", 0},
      {"Picked up _JAVA_OPTIONS\nopenjdk version \"11.0.2\"", lst::JavaRuntime::kFound, "11", "",
       0},
      {"Error: could not find libjava.so", lst::JavaRuntime::kNoVersion, "", "", 342},
      {"java version \"8\"", lst::JavaRuntime::kNoVersion, "", "", 342},
      {"java version \"1.\"", lst::JavaRuntime::kNoVersion, "", "", 342},
      {"java version \"1.8.0\nbroken", lst::JavaRuntime::kNoVersion, "", "", 342},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    FakeJava(c.output);
    lst::JavaRuntime r = lst::ProbeJavaRuntime(5000);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.currentVersion, c.current);
    EXPECT_EQ(r.microVersion, c.micro);
    EXPECT_EQ(lst::core::JavaCheckMessage(r), c.message);
  }
}

TEST_F(JavaCheckTest, NoJavaOnPath) {
  // The directory exists but holds no java, and it is the whole PATH, so the probe finds nothing
  // and reports kMissing.
  lst::MakeDirs(bin_);
  setenv("PATH", bin_.c_str(), 1);
  lst::JavaRuntime r = lst::ProbeJavaRuntime(5000);
  EXPECT_EQ(r.status, lst::JavaRuntime::kMissing);
  EXPECT_EQ(lst::core::JavaCheckMessage(r), 449);
}

TEST_F(JavaCheckTest, HangingJavaIsCutOff) {
  // The body closes the heredoc itself, execs sleep 30, and starts a second heredoc that the
  // appended END closes. The version line is printed, but with a limit of 300 the probe still
  // reports kNoVersion.
  FakeJava("openjdk version \"17\"\nEND\nexec /bin/sleep 30\n/bin/cat <<'END'");
  lst::JavaRuntime r = lst::ProbeJavaRuntime(300);
  EXPECT_EQ(r.status, lst::JavaRuntime::kNoVersion);
  EXPECT_EQ(lst::core::JavaCheckMessage(r), 342);
}

TEST_F(JavaCheckTest, RealRuntime) {
  // PATH is left as the machine's own, and the probe uses its default limit.
  lst::JavaRuntime r = lst::ProbeJavaRuntime();
  ASSERT_EQ(r.status, lst::JavaRuntime::kFound) << "openjdk-17-jdk-headless is a build need";
  // atoi reads the leading digits, so "17" or "21" compare as numbers.
  EXPECT_GE(std::atoi(r.currentVersion.c_str()), 17);
  EXPECT_EQ(lst::core::JavaCheckMessage(r), 0);
}

}  // namespace
