// A vCard reader (versions 2.1, 3.0 and 4.0).
//
// Parse() takes the bytes of a .vcf file (one or more cards) and returns every
// card's properties with their values in UTF-8: lines are unfolded, quoted-
// printable values are decoded and a 2.1 CHARSET is converted.  Text escapes
// (\n \, \; \\) are left in the value; TextValue() and Components() undo them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lst::vcard {

struct Param {
  std::string name;                 // upper-case
  std::vector<std::string> values;  // split at unquoted commas, quotes removed
};

struct Property {
  std::string group;  // "item1" of "item1.TEL", else empty
  std::string name;   // upper-case
  std::vector<Param> params;
  std::string value;  // UTF-8, escapes kept

  // The values of a parameter (case-insensitive name), empty when absent.
  std::vector<std::string> ParamValues(std::string_view paramName) const;
  // TYPE holds this value (case-insensitive); a 2.1 bare parameter ("TEL;FAX:")
  // counts as a TYPE value.
  bool HasType(std::string_view type) const;
  // PREF=n, TYPE=pref (read as 1) or 0 when not preferred; lower n comes first.
  int Preference() const;
  // The value with the text escapes undone.
  std::string TextValue() const;
  // The value cut at unescaped ';' into unescaped components (N, ORG, ADR).
  std::vector<std::string> Components() const;
};

struct Card {
  std::string version;  // the VERSION value, empty when missing
  bool ended = false;   // its END:VCARD was read (a cut file's last card has none)
  std::vector<Property> properties;

  // First property of that name, or null.
  const Property* Find(std::string_view name) const;
  std::vector<const Property*> FindAll(std::string_view name) const;
};

// Every card between BEGIN:VCARD and END:VCARD; text outside cards and cards
// nested inside a property (2.1 AGENT) are ignored.  A card without END (only
// the last one can lack it) is kept, not marked ended.
std::vector<Card> Parse(std::string_view text);

// Undoes the text escapes: \n and \N give LF, \\ \, \; \: their character;
// any other backslash stays as it is.
std::string Unescape(std::string_view text);
// Splits at each ';' that is not escaped, unescaping each part.
std::vector<std::string> SplitComponents(std::string_view text);

}  // namespace lst::vcard
