// The language-module generator and the modules it builds.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "common/langmodule.h"
#include "platform/dynlib.h"
#include "tests/harness/harness.h"

namespace lst::test {
namespace {

class LangModuleTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    module_ = LoadLibrary(LANG_FIXTURE_MODULE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module_);
    ListaraTest::TearDown();
  }
  // Reads into a buffer of `size` bytes with guard bytes behind it.
  std::string Read(unsigned id, int size, int* ret = nullptr) {
    std::string buf(static_cast<size_t>(size) + 4, '#');
    int n = ReadLangString(module_, id, buf.data(), size);
    if (ret) *ret = n;
    EXPECT_EQ(buf.substr(static_cast<size_t>(size)), "####") << "wrote past the buffer";
    EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
    return buf.substr(0, static_cast<size_t>(n));
  }
  HMODULE module_ = nullptr;
};

TEST_F(LangModuleTest, TextsComeInTheAnsiCodePageAndAreCutAtWholeCharacters) {
  // Escapes are undone; a short buffer gets size - 1 bytes (never half a
  // character) and the zero; a missing number reads as nothing.
  struct Case {
    int codePage;
    unsigned id;
    int size;
    std::string text;
  } cases[] = {
      {1252, 1, 64, "plain"},
      {1252, 2, 64, "tab\there\\back\nline"},
      {1252, 4, 64, "caf\xe9"},
      {1252, 1, 3, "pl"},
      {1252, 1, 1, ""},
      {932, 3, 64, "\x93\xfa\x96\x7b\x8c\xea"},
      {932, 3, 4, "\x93\xfa"},
      {932, 3, 2, ""},
      {65001, 3, 64, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
      {65001, 4, 5, "caf"},
      {1252, 99, 64, ""},
  };
  for (const auto& c : cases) {
    CodePageScope cp(c.codePage);
    int ret = -1;
    EXPECT_EQ(Read(c.id, c.size, &ret), c.text) << c.codePage << " " << c.id << " " << c.size;
    EXPECT_EQ(ret, static_cast<int>(c.text.size()));
  }
  char buf[4] = "xyz";
  auto load = GetProc<int (*)(unsigned, char*, int)>(module_, "LstLoadString");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load(1, buf, 0), 0);
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(load(1, nullptr, 4), 0);
}

// Runs the generator on a table; returns its exit code and what it said.
int Generate(const std::string& folder, const std::string& table, std::string* said) {
  std::string in = WriteFile(folder + "/table.txt", table);
  std::string err = folder + "/err.txt";
  std::string cmd =
      std::string(PYTHON3) + " " + LANG_GENERATOR + " " + in + " " + folder + "/table.cpp 2>" + err;
  int status = std::system(cmd.c_str());
  *said = ReadFile(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LangGeneratorTest : public ListaraTest {};

TEST_F(LangGeneratorTest, RefusesDuplicateNumbersAndMalformedLines) {
  struct Case {
    const char* table;
    const char* message;  // null: accepted
  } cases[] = {
      {"# names\n5\tone\n\n6\ttwo\n", nullptr},
      {"5\tone\n6\ttwo\n5\tagain\n", "table.txt:3: string 5 is defined twice"},
      {"5\tone\n005\tagain\n", "string 5 is defined twice"},
      {"5 one\n", "table.txt:1: expected number<TAB>text"},
      {"five\tone\n", "table.txt:1: expected number<TAB>text"},
  };
  for (const auto& c : cases) {
    std::string said;
    int rc = Generate(temp_, c.table, &said);
    if (!c.message) {
      EXPECT_EQ(rc, 0) << c.table << said;
      EXPECT_NE(ReadFile(temp_ + "/table.cpp").find("{6, \"two\"}"), std::string::npos);
    } else {
      EXPECT_NE(rc, 0) << c.table;
      EXPECT_NE(said.find(c.message), std::string::npos) << c.table << said;
    }
  }
}

}  // namespace
}  // namespace lst::test
