// The rules of the LDAP server editor that need no window: validation of the
// pages, the character-set entries offered, and finding a stored set's entry.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace lst::mngr {

// Texts in the ANSI code page.
struct LdapServerForm {
  std::string server, account, password, searchBase, port, matches;
  bool logon = false;
};

enum class LdapField { None, Server, Account, Password, SearchBase, Port, Matches };

struct LdapValidation {
  int message = 0;  // language string; 0 when the form is valid
  int tab = 0;      // 0 General, 1 Advanced
  LdapField field = LdapField::None;
  bool clear = false;  // the field is emptied
};

// Not empty, and every character a space or the double-byte full-width space
// (0x81 followed by 0x40 with its top bit ignored).
bool IsBlankText(const std::string& text);
LdapValidation ValidateLdapServer(const LdapServerForm& form);

// The character-set list in its order: language string and configuration key.
struct CharsetEntry {
  unsigned textId;
  const char* configKey;
};
extern const CharsetEntry kCharsetEntries[7];

struct CharsetOffer {
  std::vector<int> entries;  // indices into kCharsetEntries
  int defaultEntry = 0;      // position in entries
  int fromConfig = 0;        // entries the configuration file turned on
};
// With the configuration file: getVal(key) and getAttr(key) as its reader gives
// them for "LDAPServerSettings"; without it (null), all seven.
CharsetOffer OfferedCharsets(const std::function<int(const char*)>& getVal,
                             const std::function<int(const char*)>& getAttr);

// The first entry whose text begins with the stored text (without case); -1 when none.
int FindCharsetEntry(const std::vector<std::string>& texts, const std::string& stored);

}  // namespace lst::mngr
