// The LDAP server editor's rules: validation, the offered character sets and
// finding a stored set's entry.
#include <gtest/gtest.h>

#include <map>

#include "manager/editors/ldap_server_rules.h"

namespace {

using namespace lst::mngr;

TEST(LdapServerRules, ValidationOrderMessagesTabsAndFields) {
  LdapServerForm ok{"ldap.example.com", "", "", "", "389", "100", false};
  using F = LdapField;
  struct Case {
    void (*change)(LdapServerForm&);
    int message, tab;
    F field;
    bool clear;
  } cases[] = {
      {[](LdapServerForm& f) { f.server = ""; }, 216, 0, F::Server, false},
      {[](LdapServerForm& f) { f.server = "  \x81\x40 "; }, 220, 0, F::Server, true},
      {[](LdapServerForm& f) { f.server = "\x81\xC0"; }, 220, 0, F::Server, true},
      {[](LdapServerForm& f) { f.logon = true; }, 217, 0, F::Account, false},
      {[](LdapServerForm& f) { f.logon = true, f.account = " "; }, 221, 0, F::Account, true},
      {[](LdapServerForm& f) { f.logon = true, f.account = "a"; }, 218, 0, F::Password, false},
      {[](LdapServerForm& f) { f.logon = true, f.account = "a", f.password = "  "; }, 222, 0,
       F::Password, true},
      {[](LdapServerForm& f) { f.searchBase = "   "; }, 223, 1, F::SearchBase, true},
      {[](LdapServerForm& f) { f.port = ""; }, 305, 1, F::Port, false},
      {[](LdapServerForm& f) { f.port = "  "; }, 306, 1, F::Port, true},
      {[](LdapServerForm& f) { f.port = "38a9"; }, 310, 1, F::Port, false},
      {[](LdapServerForm& f) { f.matches = ""; }, 353, 1, F::Matches, false},
      {[](LdapServerForm& f) { f.matches = "0"; }, 355, 1, F::Matches, false},
      {[](LdapServerForm& f) { f.matches = "1001"; }, 355, 1, F::Matches, false},
      // Accepted: no logon with stray account text, ports 0 and eight nines, 1 and 1000.
      {[](LdapServerForm& f) { f.account = " "; }, 0, 0, F::None, false},
      {[](LdapServerForm& f) { f.port = "0", f.matches = "1"; }, 0, 0, F::None, false},
      {[](LdapServerForm& f) { f.port = "99999999", f.matches = "1000"; }, 0, 0, F::None, false},
      {[](LdapServerForm& f) { f.server = "\x81\x41"; }, 0, 0, F::None, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    LdapServerForm f = ok;
    c.change(f);
    LdapValidation v = ValidateLdapServer(f);
    EXPECT_EQ(v.message, c.message) << "case " << i;
    EXPECT_EQ(v.tab, c.tab) << "case " << i;
    EXPECT_EQ(v.field, c.field) << "case " << i;
    EXPECT_EQ(v.clear, c.clear) << "case " << i;
    ++i;
  }
}

TEST(LdapServerRules, CharacterSetsFromTheConfigurationFile) {
  // Without the file: all seven in order, the first selected.
  CharsetOffer all = OfferedCharsets(nullptr, nullptr);
  EXPECT_EQ(all.entries, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(all.defaultEntry, 0);

  std::map<std::string, int> on = {{"UTF-8", 1}, {"SJIS", 1}, {"EUC-KR", 1}, {"EUC", 2}};
  std::map<std::string, int> attr = {{"UTF-8", 0}, {"SJIS", 1}, {"EUC-KR", 1}};
  auto val = [&](const char* k) { return on.count(k) ? on[k] : 0; };
  auto at = [&](const char* k) { return attr.count(k) ? attr[k] : 0; };
  CharsetOffer some = OfferedCharsets(val, at);
  EXPECT_EQ(some.entries, (std::vector<int>{1, 2, 6}));
  EXPECT_EQ(some.defaultEntry, 1);  // SJIS, the first with the attribute
  EXPECT_EQ(some.fromConfig, 3);

  // A file that turns nothing on offers all seven.
  CharsetOffer none = OfferedCharsets([](const char*) { return 0; }, at);
  EXPECT_EQ(none.entries.size(), 7u);
  EXPECT_EQ(none.fromConfig, 0);
}

TEST(LdapServerRules, StoredSetSelectsTheFirstEntryItBegins) {
  std::vector<std::string> texts = {"ASCII", "UTF-8", "Shift_JIS", "EUC-JP", "GB2312"};
  EXPECT_EQ(FindCharsetEntry(texts, "utf-8"), 1);
  EXPECT_EQ(FindCharsetEntry(texts, "EUC"), 3);
  EXPECT_EQ(FindCharsetEntry(texts, "Shift_JIS and more"), -1);
  EXPECT_EQ(FindCharsetEntry(texts, "Latin"), -1);
}

}  // namespace
