#include "common/vcard/vcard.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

namespace lst::vcard {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (EqualNoCase(hay.substr(i, needle.size()), needle)) return true;
  return false;
}

// Physical lines without their CR LF / LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    size_t len = end - start;
    if (len > 0 && text[start + len - 1] == '\r') --len;
    lines.push_back(text.substr(start, len));
    start = next;
  }
  return lines;
}

// The name-and-parameters part of a content line (before the first unquoted ':').
size_t ValueColon(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ':' && !quoted)
      return i;
  }
  return std::string_view::npos;
}

bool IsQuotedPrintable(std::string_view line) {
  size_t colon = ValueColon(line);
  return colon != std::string_view::npos &&
         ContainsNoCase(line.substr(0, colon), "QUOTED-PRINTABLE");
}

// Logical lines: folded lines joined, quoted-printable soft breaks joined.
std::vector<std::string> Unfold(std::string_view text) {
  std::vector<std::string> out;
  bool softBreak = false;
  for (std::string_view line : SplitLines(text)) {
    if (softBreak && !out.empty()) {
      out.back().pop_back();  // the '=' of the soft break
      out.back().append(line);
    } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !out.empty()) {
      out.back().append(line.substr(1));
    } else if (line.empty()) {
      softBreak = false;
      continue;
    } else {
      out.emplace_back(line);
    }
    softBreak = !out.back().empty() && out.back().back() == '=' && IsQuotedPrintable(out.back());
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view v) {
  std::string r;
  r.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size()) {
      int hi = HexDigit(v[i + 1]), lo = HexDigit(v[i + 2]);
      if (hi >= 0 && lo >= 0) {
        r.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    r.push_back(v[i]);
  }
  return r;
}

// Converts from a named charset to UTF-8; the bytes stay as they are when the
// charset is unknown or the text does not convert.
std::string ToUtf8(const std::string& text, const std::string& charset) {
  if (charset.empty() || EqualNoCase(charset, "UTF-8") || EqualNoCase(charset, "UTF8") ||
      EqualNoCase(charset, "US-ASCII"))
    return text;
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - outLeft);
  return out;
}

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

// Splits at unquoted occurrences of sep.
std::vector<std::string_view> SplitUnquoted(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"')
      quoted = !quoted;
    else if (s[i] == sep && !quoted) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

bool ParseLine(const std::string& line, Property& prop) {
  size_t colon = ValueColon(line);
  if (colon == std::string::npos) return false;
  std::string_view head(line.data(), colon);
  auto parts = SplitUnquoted(head, ';');
  std::string_view name = parts[0];
  size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    prop.group = std::string(name.substr(0, dot));
    name = name.substr(dot + 1);
  }
  prop.name = ToUpper(name);
  if (prop.name.empty()) return false;
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    if (p.empty()) continue;
    Param param;
    size_t eq = p.find('=');
    if (eq == std::string_view::npos) {
      param.name = "TYPE";  // 2.1 bare parameter
      param.values.push_back(std::string(p));
    } else {
      param.name = ToUpper(p.substr(0, eq));
      for (std::string_view v : SplitUnquoted(p.substr(eq + 1), ',')) {
        std::string value = Unquote(v);
        if (param.name != "TYPE") {
          param.values.push_back(std::move(value));
          continue;
        }
        // TYPE="work,fax" is a list too.
        for (std::string_view t : SplitUnquoted(value, ',')) param.values.emplace_back(t);
      }
    }
    prop.params.push_back(std::move(param));
  }
  std::string value = line.substr(colon + 1);
  bool qp = false;
  std::string charset;
  for (const Param& param : prop.params) {
    for (const std::string& v : param.values) {
      if ((param.name == "ENCODING" || param.name == "TYPE") && EqualNoCase(v, "QUOTED-PRINTABLE"))
        qp = true;
      if (param.name == "CHARSET") charset = v;
    }
  }
  if (qp) value = DecodeQuotedPrintable(value);
  prop.value = ToUtf8(value, charset);
  return true;
}

}  // namespace

std::vector<std::string> Property::ParamValues(std::string_view paramName) const {
  std::vector<std::string> r;
  for (const Param& p : params)
    if (EqualNoCase(p.name, paramName)) r.insert(r.end(), p.values.begin(), p.values.end());
  return r;
}

bool Property::HasType(std::string_view type) const {
  for (const std::string& v : ParamValues("TYPE"))
    if (EqualNoCase(v, type)) return true;
  return false;
}

int Property::Preference() const {
  for (const std::string& v : ParamValues("PREF")) {
    int n = std::atoi(v.c_str());
    if (n > 0) return n;
  }
  return HasType("PREF") ? 1 : 0;
}

std::string Property::TextValue() const { return Unescape(value); }

std::vector<std::string> Property::Components() const { return SplitComponents(value); }

const Property* Card::Find(std::string_view name) const {
  for (const Property& p : properties)
    if (EqualNoCase(p.name, name)) return &p;
  return nullptr;
}

std::vector<const Property*> Card::FindAll(std::string_view name) const {
  std::vector<const Property*> r;
  for (const Property& p : properties)
    if (EqualNoCase(p.name, name)) r.push_back(&p);
  return r;
}

std::string Unescape(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[i + 1];
      if (n == 'n' || n == 'N') {
        r.push_back('\n');
        ++i;
        continue;
      }
      if (n == '\\' || n == ',' || n == ';' || n == ':') {
        r.push_back(n);
        ++i;
        continue;
      }
    }
    r.push_back(text[i]);
  }
  return r;
}

std::vector<std::string> SplitComponents(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == ';') {
      parts.push_back(Unescape(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(Unescape(text.substr(start)));
  return parts;
}

std::vector<Card> Parse(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Card> cards;
  int depth = 0;  // 1 inside a card, more inside a nested one
  for (const std::string& line : Unfold(text)) {
    Property prop;
    if (!ParseLine(line, prop)) continue;
    if (prop.name == "BEGIN" && EqualNoCase(prop.value, "VCARD")) {
      if (depth++ == 0) cards.emplace_back();
      continue;
    }
    if (depth == 0) continue;
    if (prop.name == "END" && EqualNoCase(prop.value, "VCARD")) {
      if (--depth == 0) cards.back().ended = true;
      continue;
    }
    if (depth > 1) continue;
    if (prop.name == "VERSION") cards.back().version = prop.value;
    cards.back().properties.push_back(std::move(prop));
  }
  return cards;
}

}  // namespace lst::vcard
