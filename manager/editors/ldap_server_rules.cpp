/*
 * Checks the LDAP server pages' texts and builds the character-set choices. ValidateLdapServer
 * tests the fields in a fixed order and reports only the first failure, with its message, page and
 * whether the field is emptied; IsBlankText lets it tell a field that holds only spaces from an
 * empty one. OfferedCharsets and FindCharsetEntry both index kCharsetEntries, so the order of that
 * table decides the positions in the list.
 */
#include "manager/editors/ldap_server_rules.h"

#include <cstdlib>

#include "platform/codepage.h"

namespace lst::mngr {

const CharsetEntry kCharsetEntries[7] = {{376, "ASCII"}, {371, "UTF-8"},  {372, "SJIS"},
                                         {373, "EUC"},   {438, "EUC-CN"}, {460, "EUC-TW"},
                                         {462, "EUC-KR"}};

bool IsBlankText(const std::string& t) {
  // Empty text does not count as blank, so callers test for empty first and get a different
  // message for it.
  if (t.empty()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    auto b = static_cast<unsigned char>(t[i]);
    if (b == ' ') continue;
    // A 0x81 as the last byte has no partner, so text ending in it is not blank.
    if (b == 0x81 && i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0x7F) == 0x40) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

LdapValidation ValidateLdapServer(const LdapServerForm& f) {
  using F = LdapField;
  auto fail = [](int message, int tab, F field, bool clear = false) {
    return LdapValidation{message, tab, field, clear};
  };
  // General-page fields are checked before Advanced-page ones. Account and password are checked
  // only when logon is set. An empty search base passes; only a blank one fails.
  if (f.server.empty()) return fail(216, 0, F::Server);
  if (IsBlankText(f.server)) return fail(220, 0, F::Server, true);
  if (f.logon) {
    if (f.account.empty()) return fail(217, 0, F::Account);
    if (IsBlankText(f.account)) return fail(221, 0, F::Account, true);
    if (f.password.empty()) return fail(218, 0, F::Password);
    if (IsBlankText(f.password)) return fail(222, 0, F::Password, true);
  }
  if (IsBlankText(f.searchBase)) return fail(223, 1, F::SearchBase, true);
  if (f.port.empty()) return fail(305, 1, F::Port);
  if (IsBlankText(f.port)) return fail(306, 1, F::Port, true);
  // Only digits pass, so "-1" and "38 9" fail; the number's size is not checked.
  if (f.port.find_first_not_of("0123456789") != std::string::npos) return fail(310, 1, F::Port);
  if (f.matches.empty()) return fail(353, 1, F::Matches);
  // strtol stops at the first non-digit, so "12abc" gives 12 and passes, while "abc" gives 0 and
  // fails with 355.
  long matches = std::strtol(f.matches.c_str(), nullptr, 10);
  if (matches < 1 || matches > 1000) return fail(355, 1, F::Matches);
  return {};
}

CharsetOffer OfferedCharsets(const std::function<int(const char*)>& getVal,
                             const std::function<int(const char*)>& getAttr) {
  CharsetOffer offer;
  bool haveDefault = false;
  if (getVal) {
    for (int i = 0; i < 7; ++i) {
      if (getVal(kCharsetEntries[i].configKey) != 1) continue;
      offer.entries.push_back(i);
      // defaultEntry is a position in offer.entries, not a table index. For example, with keys 1
      // and 4 turned on and only key 4's attribute equal to 1, entries is {1, 4} and defaultEntry
      // is 1.
      if (!haveDefault && getAttr && getAttr(kCharsetEntries[i].configKey) == 1) {
        offer.defaultEntry = static_cast<int>(offer.entries.size()) - 1;
        haveDefault = true;
      }
    }
    offer.fromConfig = static_cast<int>(offer.entries.size());
  }
  // The fallback offers all seven even when a reader is present, and fromConfig stays 0 in that
  // case.
  if (offer.entries.empty())
    for (int i = 0; i < 7; ++i) offer.entries.push_back(i);
  return offer;
}

int FindCharsetEntry(const std::vector<std::string>& texts, const std::string& stored) {
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i].size() >= stored.size() &&
        (stored.empty() ||
         lst::cp::CompareNoCaseN(texts[i].c_str(), stored.c_str(), stored.size()) == 0))
      return static_cast<int>(i);
  return -1;
}

}  // namespace lst::mngr
