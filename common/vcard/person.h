// One person as a vCard carries it: the nine texts that the vCard import and
// export exchange with a ContactRecord.  Texts are UTF-8 here.
#pragma once
#include <string>
#include <string_view>

#include "common/contact_record.h"
#include "common/vcard/vcard.h"

namespace lst::vcard {

struct Person {
  std::string firstName, lastName, prefix, suffix;
  std::string company;
  std::string workFax, homeFax;
  std::string email;
  std::string fileAs;  // FN; never written by WritePerson
};

// A vCard 3.0 of the person: BEGIN, VERSION, N (always), ORG, the work fax, the
// home fax, EMAIL (empty ones left out), END.  CR LF line ends, lines folded at
// 75 octets without splitting a character, values escaped; a fax number that
// begins with "tel:" carries VALUE=text, so that it reads back as it is.
std::string WritePerson(const Person& person);

// The formatted-name line "FN:<name>" with its CR LF, escaped and folded alike.
std::string FormattedNameLine(std::string_view nameUtf8);

// The export's file: text with line inserted after its second line (lines end
// in LF; a text of fewer lines gets it at its end).
std::string InsertAfterSecondLine(std::string_view text, std::string_view line);

// Escapes '\\', ',', ';' and line breaks of a text value.
std::string EscapeText(std::string_view text);

// One content line folded at 75 octets (continuations start with a space),
// each physical line ending in CR LF; a UTF-8 character is never split.
std::string FoldLine(std::string_view line);

// The person of a card: N gives last, first, prefix and suffix; FN the
// file-as name; the first ORG part the company; the first fax TEL typed HOME
// the home fax, the first other fax TEL the work fax ("tel:" URIs taken as
// their number, unless VALUE=text); the preferred EMAIL, else the first.
Person PersonFromCard(const Card& card);

enum class CardRead {
  Read,
  NoCard,
  Unfinished,  // the first card has no END: the file was cut
};
// The person of a file's first card, read only when the card is whole.
CardRead ReadPerson(std::string_view text, Person& person);

// Between the person and a ContactRecord (ANSI code page).  The record side
// keeps its other fields; an imported value loses the characters the code
// page lacks (each alone) and is cut at its field's width on a whole
// character; a line break in it becomes a space.
Person PersonFromContact(const ContactRecord& rec);
void PersonToContact(const Person& person, ContactRecord& rec);

}  // namespace lst::vcard
