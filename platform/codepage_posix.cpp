// ANSI code page, multibyte text handling and iconv conversions.
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace lst::cp {
namespace {

constexpr int kUtf8 = 65001;
constexpr int kUtf16Le = 1200;
// Written into a code page for what it cannot hold.
constexpr char kDefaultChar = '?';

// Lead-byte tables of the double-byte pages.
struct LeadTable {
  bool lead[256];
};

constexpr LeadTable MakeLeadTable(int lo1, int hi1, int lo2, int hi2) {
  LeadTable t{};
  for (int c = 0; c < 256; ++c) t.lead[c] = (c >= lo1 && c <= hi1) || (c >= lo2 && c <= hi2);
  return t;
}

constexpr LeadTable kLead932 = MakeLeadTable(0x81, 0x9F, 0xE0, 0xFC);
constexpr LeadTable kLead81FE = MakeLeadTable(0x81, 0xFE, 0x81, 0xFE);  // 936, 949, 950

const LeadTable* LeadTableOf(int codePage) {
  switch (codePage) {
    case 932: return &kLead932;
    case 936:
    case 949:
    case 950: return &kLead81FE;
    default: return nullptr;
  }
}

// ---- Code page from the environment ----

int CodePageFromLocale() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (!name) return 1252;
  std::string_view loc(name);
  // language[_territory][.codeset][@modifier]
  std::string_view codeset;
  if (size_t dot = loc.find('.'); dot != std::string_view::npos) {
    codeset = loc.substr(dot + 1);
    loc = loc.substr(0, dot);
  }
  if (size_t at = codeset.find('@'); at != std::string_view::npos) codeset = codeset.substr(0, at);
  if (size_t at = loc.find('@'); at != std::string_view::npos) loc = loc.substr(0, at);
  std::string_view lang = loc.substr(0, loc.find('_'));
  std::string_view territory;
  if (size_t us = loc.find('_'); us != std::string_view::npos) territory = loc.substr(us + 1);

  if (lang == "ja") return 932;
  if (lang == "ko") return 949;
  if (lang == "zh") {
    if (territory == "TW" || territory == "HK") return 950;
    return 936;
  }
  std::string cs;
  for (char c : codeset)
    if (c != '-' && c != '_') cs += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (cs == "utf8") return kUtf8;
  return 1252;
}

int ReadCodePage() {
  if (const char* v = std::getenv("LISTARA_CODEPAGE"); v && *v) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n > 0 && n < 0x10000) return static_cast<int>(n);
  }
  return CodePageFromLocale();
}

std::atomic<int> g_codePage{-1};

// ---- Character lengths ----

bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length a UTF-8 sequence starting with lead c declares (1 for an invalid lead)
// and the allowed range of its second byte.
int Utf8Declared(unsigned char c, unsigned char& lo, unsigned char& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (c < 0xC2) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) {
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    return 3;
  }
  if (c < 0xF5) {
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    return 4;
  }
  return 1;
}

// The character at p, where at most avail bytes are known to exist (a zero byte
// also ends the text).  Returns its length; *complete tells whether all of it is
// present (false when the text or the limit ends inside it).
size_t Span(int codePage, const unsigned char* p, size_t avail, bool* complete) {
  *complete = true;
  if (avail == 0) return 0;
  if (p[0] < 0x80) return 1;
  if (codePage == kUtf8) {
    unsigned char lo, hi;
    int n = Utf8Declared(p[0], lo, hi);
    if (n == 1) return 1;
    for (int i = 1; i < n; ++i) {
      if (static_cast<size_t>(i) >= avail || p[i] == 0) {
        *complete = false;
        return static_cast<size_t>(n);
      }
      bool ok = i == 1 ? (p[i] >= lo && p[i] <= hi) : IsCont(p[i]);
      if (!ok) return 1;
    }
    return static_cast<size_t>(n);
  }
  const LeadTable* t = LeadTableOf(codePage);
  if (t && t->lead[p[0]]) {
    if (avail < 2 || p[1] == 0) *complete = false;
    return 2;
  }
  return 1;
}

constexpr size_t kNoLimit = static_cast<size_t>(-1);

// CharLen semantics: an incomplete character counts 1.
size_t LenAt(int codePage, const unsigned char* p, size_t avail) {
  bool complete;
  size_t n = Span(codePage, p, avail, &complete);
  return complete ? n : (avail ? 1 : 0);
}

size_t Prefix(int codePage, const char* text, size_t length, size_t maxBytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t limit = length < maxBytes ? length : maxBytes;
  size_t pos = 0;
  while (pos < limit) {
    if (length == kNoLimit && p[pos] == 0) break;
    bool complete;
    size_t n = Span(codePage, p + pos, length == kNoLimit ? kNoLimit : length - pos, &complete);
    // A UTF-8 lead byte whose sequence the text leaves unfinished is one byte,
    // as when another byte follows it; a double-byte lead byte at the end is
    // dropped, since it would take whatever is put after it as its trail byte.
    if (!complete) {
      if (codePage != kUtf8) break;
      n = 1;
    }
    if (n > limit - pos) break;
    pos += n;
  }
  return pos;
}

inline unsigned char FoldLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
inline unsigned char FoldUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Value of a character for ordering: single bytes folded, longer characters
// as their bytes read big-endian (a double-byte character is one unit).
unsigned CharValue(const unsigned char* p, size_t n, bool fold) {
  if (n == 1) return fold ? FoldLower(p[0]) : p[0];
  unsigned v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

int Compare(int codePage, const unsigned char* a, const unsigned char* b, size_t n) {
  size_t pos = 0;
  while (pos < n) {
    unsigned char ca = a[pos], cb = b[pos];
    if (ca < 0x80 && cb < 0x80) {  // ASCII on both sides
      ca = FoldLower(ca);
      cb = FoldLower(cb);
      if (ca != cb) return ca < cb ? -1 : 1;
      if (ca == 0) return 0;
      ++pos;
      continue;
    }
    size_t la = LenAt(codePage, a + pos, n - pos);
    size_t lb = LenAt(codePage, b + pos, n - pos);
    unsigned va = CharValue(a + pos, la, true);
    unsigned vb = CharValue(b + pos, lb, true);
    if (va != vb) return va < vb ? -1 : 1;
    if (a[pos] == 0) return 0;
    pos += la;  // la == lb: equal values of equal lengths
  }
  return 0;
}

// Does needle match at hay (both walked by character)?
bool MatchAt(int codePage, const unsigned char* hay, const unsigned char* needle, bool fold) {
  while (*needle) {
    if (*hay == 0) return false;
    size_t ln = LenAt(codePage, needle, kNoLimit);
    size_t lh = LenAt(codePage, hay, kNoLimit);
    if (ln != lh) return false;
    if (ln == 1) {
      unsigned char h = *hay, c = *needle;
      if (fold ? FoldLower(h) != FoldLower(c) : h != c) return false;
    } else if (std::memcmp(hay, needle, ln) != 0) {
      return false;
    }
    hay += ln;
    needle += ln;
  }
  return true;
}

const char* Find(const char* hay, const char* needle, bool fold) {
  if (!hay || !needle) return nullptr;
  int codePage = AnsiCodePage();
  const auto* h = reinterpret_cast<const unsigned char*>(hay);
  const auto* n = reinterpret_cast<const unsigned char*>(needle);
  if (*n == 0) return hay;
  unsigned char first = fold ? FoldLower(*n) : *n;
  for (; *h; h += LenAt(codePage, h, kNoLimit)) {
    if ((fold ? FoldLower(*h) : *h) == first && MatchAt(codePage, h, n, fold))
      return reinterpret_cast<const char*>(h);
  }
  return nullptr;
}

template <unsigned char (*Fold)(unsigned char)>
void FoldInPlace(char* text) {
  if (!text) return;
  int codePage = AnsiCodePage();
  auto* p = reinterpret_cast<unsigned char*>(text);
  while (*p) {
    size_t n = LenAt(codePage, p, kNoLimit);
    if (n == 1) *p = Fold(*p);
    p += n;
  }
}

// ---- Conversions ----

bool AsciiCompatible(int codePage) { return codePage != kUtf16Le; }

std::string NameFor(int codePage) {
  switch (codePage) {
    case kUtf8: return "UTF-8";
    case kUtf16Le: return "UTF-16LE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    default: return "CP" + std::to_string(codePage);
  }
}

// Names tried in order; the first that iconv knows wins.
std::vector<std::string> Candidates(int codePage) {
  switch (codePage) {
    case 936: return {"CP936", "GBK"};
    case 950: return {"CP950", "BIG5"};
    case 949: return {"CP949", "UHC"};
    default: return {NameFor(codePage)};
  }
}

std::string ResolveName(int codePage) {
  static std::mutex mu;
  static std::map<int, std::string> known;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = known.find(codePage); it != known.end()) return it->second;
  std::vector<std::string> names = Candidates(codePage);
  std::string chosen = names.front();
  for (const std::string& name : names) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      iconv_close(cd);
      chosen = name;
      break;
    }
  }
  known.emplace(codePage, chosen);
  return chosen;
}

// Descriptors kept per thread, one per (from, to) pair.
class IconvCache {
 public:
  ~IconvCache() {
    for (const Entry& e : entries_)
      if (e.cd != Bad()) iconv_close(e.cd);
  }
  iconv_t Get(int from, int to) {
    for (const Entry& e : entries_)
      if (e.from == from && e.to == to) {
        if (e.cd != Bad()) iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    iconv_t cd = iconv_open(ResolveName(to).c_str(), ResolveName(from).c_str());
    entries_.push_back({from, to, cd});
    return cd;
  }
  static iconv_t Bad() { return reinterpret_cast<iconv_t>(-1); }

 private:
  struct Entry {
    int from, to;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

thread_local IconvCache t_iconv;

// Bytes of the unconvertible source character at p: a whole character, or for
// malformed UTF-8 the lead byte with the continuation bytes it may take.
size_t SkipSource(int from, const unsigned char* p, size_t left) {
  if (from == kUtf16Le) {
    if (left >= 4) {
      unsigned u = p[0] | (p[1] << 8), w = p[2] | (p[3] << 8);
      if (u >= 0xD800 && u < 0xDC00 && w >= 0xDC00 && w < 0xE000) return 4;
    }
    return left >= 2 ? 2 : left;
  }
  if (from == kUtf8) {
    unsigned char lo, hi;
    int n = Utf8Declared(p[0], lo, hi);
    size_t i = 1;
    while (i < static_cast<size_t>(n) && i < left &&
           (i == 1 ? p[i] >= lo && p[i] <= hi : IsCont(p[i])))
      ++i;
    return i;
  }
  const LeadTable* t = LeadTableOf(from);
  if (t && t->lead[p[0]] && left >= 2 && p[1] >= 0x40) return 2;
  return 1;
}

// Converts the one source character of n bytes at *src on its own, appending
// to out at written; false (nothing consumed or kept) when it is refused.
bool ConvertOne(iconv_t cd, char*& src, size_t n, std::string& out, size_t& written) {
  if (out.size() - written < 32) out.resize(out.size() * 2 + 32);
  char* in = src;
  size_t inLeft = n;
  char* dst = out.data() + written;
  size_t dstLeft = out.size() - written;
  size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
  if (r == static_cast<size_t>(-1) || inLeft != 0) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  src = in;
  written = out.size() - dstLeft;
  return true;
}

// Replacements for an unconvertible source character of n bytes: one per UTF-16
// unit it takes (two for a character beyond U+FFFF), none for the odd last byte
// of UTF-16 text.
size_t ReplacementsFor(int from, size_t n) {
  if (from == kUtf16Le) return n / 2;
  return from == kUtf8 && n == 4 ? 2 : 1;
}

// replacement: written in place of each UTF-16 unit that cannot be converted
// (and of each malformed sequence); 0: such characters are dropped.
std::string Convert(const std::string& in, int from, int to, bool* ok, char replacement = 0) {
  if (ok) *ok = true;
  if (in.empty()) return {};

  // Plain ASCII needs no descriptor for the ASCII-compatible pages.
  bool ascii = true;
  for (unsigned char c : in)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii && AsciiCompatible(from)) {
    if (AsciiCompatible(to)) return in;
    if (to == kUtf16Le) {
      std::string out(in.size() * 2, '\0');
      for (size_t i = 0; i < in.size(); ++i) out[2 * i] = in[i];
      return out;
    }
  }
  if (from == kUtf16Le && AsciiCompatible(to) && in.size() % 2 == 0) {
    bool narrow = true;
    for (size_t i = 0; i < in.size() && narrow; i += 2)
      narrow = static_cast<unsigned char>(in[i]) < 0x80 && in[i + 1] == 0;
    if (narrow) {
      std::string out(in.size() / 2, '\0');
      for (size_t i = 0; i < out.size(); ++i) out[i] = in[2 * i];
      return out;
    }
  }

  iconv_t cd = t_iconv.Get(from, to);
  if (cd == IconvCache::Bad()) {
    if (ok) *ok = false;
    return {};
  }

  std::string out(in.size() * 3 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t written = 0;
  bool clean = true;
  auto charAt = [from](const char* p, size_t left) {
    return std::min(left, SkipSource(from, reinterpret_cast<const unsigned char*>(p), left));
  };
  while (srcLeft) {
    char* const before = src;
    const size_t beforeLeft = srcLeft, beforeWritten = written;
    char* dst = out.data() + written;
    size_t dstLeft = out.size() - written;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    int err = errno;
    written = out.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) continue;
    if (err == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EINVAL: the text ends inside a character.
    if (err != EILSEQ && (err != EINVAL || replacement == 0)) {
      clean = false;
      break;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (err == EILSEQ) {
      // Some converters consume the refused character before they say so: when
      // nothing is left, or what follows converts on its own, go again from where
      // this call began, one character at a time, up to the one refused.
      // (The probe writes past `written` without keeping it.)
      char* probe = src;
      size_t probeWritten = written;
      if (srcLeft == 0 || ConvertOne(cd, probe, charAt(src, srcLeft), out, probeWritten)) {
        src = before;
        srcLeft = beforeLeft;
        written = beforeWritten;
        while (srcLeft) {
          size_t n = charAt(src, srcLeft);
          if (!ConvertOne(cd, src, n, out, written)) break;
          srcLeft -= n;
        }
        if (!srcLeft) continue;  // nothing refused after all
      }
    }
    clean = false;
    // Replace (or drop) the character that cannot be converted, keep the rest.
    size_t skip = charAt(src, srcLeft);
    src += skip;
    srcLeft -= skip;
    if (replacement != 0) {
      size_t n = ReplacementsFor(from, skip);
      if (out.size() - written < n) out.resize(out.size() * 2 + n);
      out.replace(written, n, n, replacement);
      written += n;
    }
  }
  for (;;) {  // flush any shift state
    char* dst = out.data() + written;
    size_t dstLeft = out.size() - written;
    size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    written = out.size() - dstLeft;
    if (r == static_cast<size_t>(-1) && errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    break;
  }
  out.resize(written);
  if (ok) *ok = clean;
  return out;
}

}  // namespace

int AnsiCodePage() {
  int cp = g_codePage.load(std::memory_order_relaxed);
  if (cp < 0) {
    cp = ReadCodePage();
    g_codePage.store(cp, std::memory_order_relaxed);
  }
  return cp;
}

void ResetAnsiCodePage() { g_codePage.store(ReadCodePage(), std::memory_order_relaxed); }

bool IsDbcs(int codePage) { return LeadTableOf(codePage) != nullptr; }

bool IsLeadByteEx(int codePage, unsigned char c) {
  const LeadTable* t = LeadTableOf(codePage);
  return t && t->lead[c];
}

bool IsLeadByte(unsigned char c) { return IsLeadByteEx(AnsiCodePage(), c); }

size_t CharLen(const char* p) {
  return LenAt(AnsiCodePage(), reinterpret_cast<const unsigned char*>(p), kNoLimit);
}

size_t CharLen(const char* p, size_t limit) {
  return LenAt(AnsiCodePage(), reinterpret_cast<const unsigned char*>(p), limit);
}

const char* CharNext(const char* p) {
  if (*p == 0) return p;
  return p + CharLen(p);
}

size_t WholeCharPrefix(const char* text, size_t maxBytes) {
  return Prefix(AnsiCodePage(), text, kNoLimit, maxBytes);
}

size_t WholeCharPrefix(const char* text, size_t length, size_t maxBytes) {
  return Prefix(AnsiCodePage(), text, length, maxBytes);
}

size_t BoundedCopy(char* dst, size_t dstSize, const char* src) {
  if (dstSize == 0) return 0;
  size_t n = src ? WholeCharPrefix(src, dstSize - 1) : 0;
  if (n) std::memmove(dst, src, n);
  dst[n] = '\0';
  return n;
}

size_t BoundedCopyN(char* dst, size_t dstSize, const char* src, size_t srcLen) {
  if (dstSize == 0) return 0;
  size_t n = 0;
  if (src) {
    // A zero inside the first srcLen bytes ends the text.
    const void* z = std::memchr(src, 0, srcLen);
    size_t len = z ? static_cast<size_t>(static_cast<const char*>(z) - src) : srcLen;
    n = WholeCharPrefix(src, len, dstSize - 1);
  }
  if (n) std::memmove(dst, src, n);
  dst[n] = '\0';
  return n;
}

size_t BoundedAppend(char* dst, size_t dstSize, const char* src) {
  if (dstSize == 0) return 0;
  size_t len = strnlen(dst, dstSize);
  if (len == dstSize) {
    // Not terminated: cut it on a character boundary.
    len = WholeCharPrefix(dst, dstSize, dstSize - 1);
    dst[len] = '\0';
    return len;
  }
  return len + BoundedCopy(dst + len, dstSize - len, src);
}

int CompareNoCase(const char* a, const char* b) {
  return Compare(AnsiCodePage(), reinterpret_cast<const unsigned char*>(a),
                 reinterpret_cast<const unsigned char*>(b), kNoLimit);
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  return Compare(AnsiCodePage(), reinterpret_cast<const unsigned char*>(a),
                 reinterpret_cast<const unsigned char*>(b), n);
}

const char* FindNoCase(const char* hay, const char* needle) { return Find(hay, needle, true); }

const char* FindMb(const char* hay, const char* needle) { return Find(hay, needle, false); }

const char* FindCharMb(const char* text, unsigned int ch) {
  if (!text) return nullptr;
  int codePage = AnsiCodePage();
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    size_t n = LenAt(codePage, p, kNoLimit);
    if (CharValue(p, n, false) == ch) return reinterpret_cast<const char*>(p);
    if (*p == 0) return nullptr;
    p += n;
  }
}

void LowerInPlace(char* text) { FoldInPlace<FoldLower>(text); }

void UpperInPlace(char* text) { FoldInPlace<FoldUpper>(text); }

std::string AnsiToUtf8(const std::string& ansi, bool* ok) {
  return Convert(ansi, AnsiCodePage(), kUtf8, ok);
}
std::string Utf8ToAnsi(const std::string& utf8, bool* ok) {
  return Convert(utf8, kUtf8, AnsiCodePage(), ok, kDefaultChar);
}
std::string ToUtf8(const std::string& text, int codePage, bool* ok) {
  return Convert(text, codePage, kUtf8, ok);
}
std::string FromUtf8(const std::string& utf8, int codePage, bool* ok) {
  return Convert(utf8, kUtf8, codePage, ok, kDefaultChar);
}
std::string AnsiToUtf16Le(const std::string& ansi, bool* ok) {
  return Convert(ansi, AnsiCodePage(), kUtf16Le, ok);
}
std::string Utf16LeToAnsi(const std::string& utf16le, bool* ok) {
  return Convert(utf16le, kUtf16Le, AnsiCodePage(), ok, kDefaultChar);
}
std::string Utf8ToUtf16Le(const std::string& utf8, bool* ok) {
  return Convert(utf8, kUtf8, kUtf16Le, ok);
}
std::string Utf16LeToUtf8(const std::string& utf16le, bool* ok) {
  return Convert(utf16le, kUtf16Le, kUtf8, ok);
}

std::string IconvName(int codePage) { return ResolveName(codePage); }

}  // namespace lst::cp
