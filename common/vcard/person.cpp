#include "common/vcard/person.h"

#include <cstring>

#include "platform/codepage.h"

namespace lst::vcard {
namespace {

constexpr size_t kFoldOctets = 75;

bool StartsNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
size_t Utf8Len(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

void AddLine(std::string& out, std::string_view line) { out += FoldLine(line); }

// A fax number that a reader would take as a "tel:" URI is marked as text.
void AddFax(std::string& out, const char* types, const std::string& number) {
  std::string line = std::string("TEL;TYPE=") + types;
  if (StartsNoCase(number, "tel:")) line += ";VALUE=text";
  AddLine(out, line + ":" + EscapeText(number));
}

// A "tel:" value is a URI unless the card says the value is text.
bool IsTextValue(const Property& p) {
  for (const std::string& v : p.ParamValues("VALUE"))
    if (v.size() == 4 && StartsNoCase(v, "text")) return true;
  return false;
}

std::string TelNumber(const Property& p) {
  std::string v = p.TextValue();
  if (StartsNoCase(v, "tel:") && !IsTextValue(p)) {
    v.erase(0, 4);
    size_t semi = v.find(';');  // tel: URI parameters (";ext=")
    if (semi != std::string::npos) v.resize(semi);
  }
  return v;
}

std::string Part(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? parts[i] : std::string();
}

std::string FromAnsi(const char* field, size_t width) {
  return cp::AnsiToUtf8(std::string(field, strnlen(field, width)));
}

template <size_t N>
void ToAnsi(const std::string& utf8, char (&field)[N]) {
  std::string text = cp::Utf8ToAnsi(utf8);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  size_t n = cp::WholeCharPrefix(text.c_str(), text.size(), N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

}  // namespace

std::string EscapeText(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\': r += "\\\\"; break;
      case ',': r += "\\,"; break;
      case ';': r += "\\;"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        r += "\\n";
        break;
      case '\n': r += "\\n"; break;
      default: r.push_back(c);
    }
  }
  return r;
}

std::string FoldLine(std::string_view line) {
  std::string out;
  size_t room = kFoldOctets;  // octets left on this physical line
  size_t i = 0;
  while (i < line.size()) {
    size_t len = Utf8Len(static_cast<unsigned char>(line[i]));
    if (i + len > line.size()) len = line.size() - i;
    if (len > room) {
      out += "\r\n ";
      room = kFoldOctets - 1;
    }
    out.append(line.substr(i, len));
    room -= len;
    i += len;
  }
  out += "\r\n";
  return out;
}

std::string WritePerson(const Person& p) {
  std::string out;
  AddLine(out, "BEGIN:VCARD");
  AddLine(out, "VERSION:3.0");
  AddLine(out, "N:" + EscapeText(p.lastName) + ";" + EscapeText(p.firstName) + ";;" +
                   EscapeText(p.prefix) + ";" + EscapeText(p.suffix));
  if (!p.company.empty()) AddLine(out, "ORG:" + EscapeText(p.company));
  if (!p.workFax.empty()) AddFax(out, "WORK,FAX", p.workFax);
  if (!p.homeFax.empty()) AddFax(out, "HOME,FAX", p.homeFax);
  if (!p.email.empty()) AddLine(out, "EMAIL;TYPE=INTERNET:" + EscapeText(p.email));
  AddLine(out, "END:VCARD");
  return out;
}

std::string FormattedNameLine(std::string_view nameUtf8) {
  return FoldLine("FN:" + EscapeText(nameUtf8));
}

std::string InsertAfterSecondLine(std::string_view text, std::string_view line) {
  size_t at = 0;
  for (int n = 0; n < 2 && at < text.size(); ++n) {
    size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  std::string out(text.substr(0, at));
  out.append(line);
  out.append(text.substr(at));
  return out;
}

Person PersonFromCard(const Card& card) {
  Person p;
  if (const Property* n = card.Find("N")) {
    auto parts = n->Components();
    p.lastName = Part(parts, 0);
    p.firstName = Part(parts, 1);
    p.prefix = Part(parts, 3);
    p.suffix = Part(parts, 4);
  }
  if (const Property* fn = card.Find("FN")) p.fileAs = fn->TextValue();
  if (const Property* org = card.Find("ORG")) p.company = Part(org->Components(), 0);
  bool work = false, home = false;
  for (const Property* tel : card.FindAll("TEL")) {
    if (!tel->HasType("FAX")) continue;
    if (tel->HasType("HOME")) {
      if (!home) p.homeFax = TelNumber(*tel);
      home = true;
    } else {
      if (!work) p.workFax = TelNumber(*tel);
      work = true;
    }
  }
  const Property* best = nullptr;
  for (const Property* e : card.FindAll("EMAIL")) {
    int pref = e->Preference();
    if (best == nullptr ||
        (pref > 0 && (best->Preference() == 0 || pref < best->Preference())))
      best = e;
  }
  if (best != nullptr) p.email = best->TextValue();
  return p;
}

CardRead ReadPerson(std::string_view text, Person& person) {
  auto cards = Parse(text);
  if (cards.empty()) return CardRead::NoCard;
  if (!cards.front().ended) return CardRead::Unfinished;
  person = PersonFromCard(cards.front());
  return CardRead::Read;
}

Person PersonFromContact(const ContactRecord& rec) {
  Person p;
  p.firstName = FromAnsi(rec.FirstName, sizeof rec.FirstName);
  p.lastName = FromAnsi(rec.LastName, sizeof rec.LastName);
  p.prefix = FromAnsi(rec.Prefix, sizeof rec.Prefix);
  p.suffix = FromAnsi(rec.Suffix, sizeof rec.Suffix);
  p.company = FromAnsi(rec.CompanyName, sizeof rec.CompanyName);
  p.workFax = FromAnsi(rec.FirstFaxNumber, sizeof rec.FirstFaxNumber);
  p.homeFax = FromAnsi(rec.SecondFaxNumber, sizeof rec.SecondFaxNumber);
  p.email = FromAnsi(rec.EmailAddress, sizeof rec.EmailAddress);
  p.fileAs = FromAnsi(rec.DisplayName, sizeof rec.DisplayName);
  return p;
}

void PersonToContact(const Person& p, ContactRecord& rec) {
  ToAnsi(p.firstName, rec.FirstName);
  ToAnsi(p.lastName, rec.LastName);
  ToAnsi(p.prefix, rec.Prefix);
  ToAnsi(p.suffix, rec.Suffix);
  ToAnsi(p.company, rec.CompanyName);
  ToAnsi(p.workFax, rec.FirstFaxNumber);
  ToAnsi(p.homeFax, rec.SecondFaxNumber);
  ToAnsi(p.email, rec.EmailAddress);
  ToAnsi(p.fileAs, rec.DisplayName);
}

}  // namespace lst::vcard
