#include "directory/charset/charset.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "directory/charset/tables.h"
#include "platform/codepage.h"

namespace lst::charset {
namespace {

using namespace tables;

// Reads source bytes; a byte past the end reads as the terminating zero.
class Bytes {
 public:
  Bytes(size_t len, const void* p) : len_(len), p_(static_cast<const uint8_t*>(p)) {}
  size_t size() const { return len_; }
  unsigned operator[](size_t i) const { return i < len_ ? p_[i] : 0; }

 private:
  size_t len_;
  const uint8_t* p_;
};

// Bounded output; Put fails (and writes nothing) when the bytes do not fit.
class Out {
 public:
  Out(size_t size, void* p, size_t* written)
      : size_(size), p_(static_cast<uint8_t*>(p)), written_(written) {
    Report();
  }
  bool Unit(unsigned u) {
    if (size_ - n_ < 2) return false;
    p_[n_++] = static_cast<uint8_t>(u & 0xFF);
    p_[n_++] = static_cast<uint8_t>(u >> 8);
    return Report();
  }
  bool Byte(unsigned b) {
    if (n_ >= size_) return false;
    p_[n_++] = static_cast<uint8_t>(b);
    return Report();
  }
  bool Pair(unsigned hi, unsigned lo) {
    if (size_ - n_ < 2) return false;
    p_[n_++] = static_cast<uint8_t>(hi);
    p_[n_++] = static_cast<uint8_t>(lo);
    return Report();
  }
  bool Sequence(const uint8_t* b, size_t count) {
    if (size_ - n_ < count) return false;
    std::memcpy(p_ + n_, b, count);
    n_ += count;
    return Report();
  }

 private:
  bool Report() {
    if (written_) *written_ = n_;
    return true;
  }
  size_t size_;
  size_t n_ = 0;
  uint8_t* p_;
  size_t* written_;
};

inline unsigned UnitAt(const uint8_t* s, size_t len, size_t k) {
  size_t i = 2 * k;
  return s[i] | (i + 1 < len ? s[i + 1] << 8 : 0u);
}

inline bool In(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

inline unsigned JisCell(const uint16_t* table, unsigned row, unsigned cell) {
  return table[(row - 0x21) * 94 + (cell - 0x21)];
}

inline unsigned Paged(const uint16_t* const* pages, unsigned u) {
  const uint16_t* page = pages[u >> 8];
  return page ? page[u & 0xFF] : 0;
}

// Written for a unit the code page cannot hold.
constexpr unsigned kDefaultChar = '?';

// A decoded unit; 0 means no character and is dropped.
inline bool Emit(Out& out, unsigned u) { return u == 0 || out.Unit(u); }

struct DoubleByteTable {
  unsigned leadLo, leadHi, trailLo, trailHi;
  const uint16_t* decode;
  const uint16_t* encode;
};

constexpr DoubleByteTable kGb2312{0xA1, 0xF7, 0xA1, 0xFE, kGb2312Decode, kGb2312Encode};
constexpr DoubleByteTable kCp949{0x81, 0xFD, 0x41, 0xFE, kCp949Decode, kCp949Encode};
constexpr DoubleByteTable kBig5{0xA1, 0xF9, 0x40, 0xFE, kBig5Decode, kBig5Encode};

int DecodeTable(const DoubleByteTable& t, size_t srcLen, const void* src, size_t dstSize,
                size_t* written, void* dst) {
  Bytes s(srcLen, src);
  Out out(dstSize, dst, written);
  for (size_t i = 0; i < s.size();) {
    unsigned b = s[i];
    if (b < 0x80) {
      if (!out.Unit(b)) return 0;
      ++i;
    } else if (In(b, t.leadLo, t.leadHi)) {
      unsigned trail = s[i + 1];
      i += 2;
      if (In(trail, t.trailLo, t.trailHi)) {
        unsigned width = t.trailHi - t.trailLo + 1;
        if (!Emit(out, t.decode[(b - t.leadLo) * width + (trail - t.trailLo)])) return 0;
      }
    } else {
      ++i;
    }
  }
  return 1;
}

int EncodeTable(const DoubleByteTable& t, size_t srcLen, const void* src, size_t dstSize,
                size_t* written, void* dst) {
  auto s = static_cast<const uint8_t*>(src);
  Out out(dstSize, dst, written);
  size_t units = (srcLen + 1) / 2;
  for (size_t k = 0; k < units; ++k) {
    unsigned u = UnitAt(s, srcLen, k);
    if (u < 0x80) {
      if (!out.Byte(u)) return 0;
    } else if (unsigned code = t.encode[u]) {
      if (!out.Pair(code >> 8, code & 0xFF)) return 0;
    } else if (!out.Byte(kDefaultChar)) {
      return 0;
    }
  }
  return 1;
}

// Longest prefix of at most maxBytes bytes that ends on a whole character of
// the code page.
size_t WholePrefix(int codePage, const char* text, size_t len, size_t maxBytes) {
  if (len <= maxBytes) return len;
  size_t i = 0;
  while (i < len) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t step = 1;
    if (codePage == 65001) {
      step = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    } else if (lst::cp::IsLeadByteEx(codePage, c)) {
      step = 2;
    }
    if (i + step > maxBytes) break;
    i += step;
  }
  return i;
}

int CopyUnchanged(const char* src, size_t len, char* dst, int codePage) {
  std::memcpy(dst, src, WholePrefix(codePage, src, len, kDirectoryTextSize - 1));
  return 1;
}

// The system conversion of a decoded UTF-8 value into a non-Asian code page;
// returns the bytes written with the terminating zero, 0 when it does not fit.
int ToAnsiCodePage(const uint8_t* units, size_t bytes, char* dst, int codePage) {
  uint8_t utf8[3 * kDirectoryTextSize];
  size_t n = 0;
  EncodeUtf8(bytes, units, sizeof utf8, &n, utf8);
  std::string text(reinterpret_cast<const char*>(utf8), n);
  if (codePage != 65001) text = lst::cp::FromUtf8(text, codePage);
  if (text.size() >= kDirectoryTextSize) return 0;
  std::memcpy(dst, text.data(), text.size());
  return static_cast<int>(text.size()) + 1;
}

}  // namespace

// ---------------------------------------------------------------- decoders

int DecodeUtf8(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  Bytes s(srcLen, src);
  Out out(dstSize, dst, written);
  for (size_t i = 0; i < s.size();) {
    unsigned b = s[i];
    switch (b >> 4) {
      case 0xC:
      case 0xD:
        if (!Emit(out, ((b & 0x1F) << 6) | (s[i + 1] & 0x3F))) return 0;
        i += 2;
        break;
      case 0xE:
        if (!Emit(out, (((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)) &
                           0xFFFF))
          return 0;
        i += 3;
        break;
      default:
        // 8 to B (stray continuation) and F (four-byte forms) give nothing.
        if (b < 0x80 && !out.Unit(b)) return 0;
        ++i;
    }
  }
  return 1;
}

int DecodeShiftJis(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  Bytes s(srcLen, src);
  Out out(dstSize, dst, written);
  for (size_t i = 0; i < s.size();) {
    unsigned b = s[i];
    if (b < 0x80) {
      if (!out.Unit(b)) return 0;
      ++i;
      continue;
    }
    if (In(b, 0xA1, 0xDF)) {
      if (!out.Unit(b + 0xFEC0)) return 0;
      ++i;
      continue;
    }
    int t = static_cast<int>(s[i + 1]);
    i += 2;
    int r = (2 * b) & 0xFF;
    int row, cell;
    if (t >= 0x9F) {
      row = r < 0x3F ? r + 0x20 : (r + 0xA0) & 0xFF;
      cell = t - 0x7E;
    } else {
      row = r < 0x3F ? r + 0x1F : (r + 0x9F) & 0xFF;
      cell = t <= 0x7E ? t - 0x1F : t - 0x20;
    }
    unsigned u;
    if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) {
      u = 0x3013;  // geta mark
    } else {
      u = JisCell(kJis0208Decode, row, cell);
      if (!u) u = JisCell(kJis0212Decode, row, cell);
    }
    if (!Emit(out, u)) return 0;
  }
  return 1;
}

int DecodeEucJp(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  Bytes s(srcLen, src);
  Out out(dstSize, dst, written);
  for (size_t i = 0; i < s.size();) {
    unsigned b = s[i];
    unsigned u = 0;
    if (b < 0x80) {
      if (!out.Unit(b)) return 0;
      ++i;
      continue;
    }
    if (b == 0x8E) {
      unsigned k = s[i + 1];
      if (In(k, 0xA1, 0xDF)) u = k + 0xFEC0;
      i += 2;
    } else if (b == 0x8F) {
      unsigned c1 = s[i + 1], c2 = s[i + 2];
      if (In(c1, 0xA1, 0xFE) && In(c2, 0xA1, 0xFE)) u = JisCell(kJis0212Decode, c1 & 0x7F, c2 & 0x7F);
      i += 3;
    } else if (In(b, 0xA1, 0xFE)) {
      unsigned n = s[i + 1];
      if (In(n, 0xA1, 0xFE)) u = JisCell(kJis0208Decode, b & 0x7F, n & 0x7F);
      i += 2;
    } else {
      ++i;
    }
    if (!Emit(out, u)) return 0;
  }
  return 1;
}

int DecodeGb2312(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  return DecodeTable(kGb2312, srcLen, src, dstSize, written, dst);
}
int DecodeUhc(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  return DecodeTable(kCp949, srcLen, src, dstSize, written, dst);
}
int DecodeBig5(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  return DecodeTable(kBig5, srcLen, src, dstSize, written, dst);
}

// ---------------------------------------------------------------- encoders

int EncodeShiftJis(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  auto s = static_cast<const uint8_t*>(src);
  Out out(dstSize, dst, written);
  for (size_t k = 0; k < srcLen / 2; ++k) {
    unsigned u = UnitAt(s, srcLen, k);
    if (u <= 0x7F) {
      if (!out.Byte(u)) return 0;
      continue;
    }
    if (In(u, 0xFF61, 0xFF9F)) {  // half-width katakana
      if (!out.Byte(u - 0xFEC0)) return 0;
      continue;
    }
    unsigned code = Paged(kJis0208Encode, u);
    if (!code) code = Paged(kJis0212Encode, u);
    if (!code) code = 0x222E;  // geta mark
    unsigned j1 = code >> 8, j2 = code & 0xFF;
    unsigned b1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned b2 = (j1 & 1) ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
    if (!out.Pair(b1, b2)) return 0;
  }
  return 1;
}

int EncodeGb2312(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  return EncodeTable(kGb2312, srcLen, src, dstSize, written, dst);
}
int EncodeUhc(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  return EncodeTable(kCp949, srcLen, src, dstSize, written, dst);
}
int EncodeBig5(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  return EncodeTable(kBig5, srcLen, src, dstSize, written, dst);
}

int EncodeSingleByte(int row, size_t srcLen, const void* src, size_t dstSize, size_t* written,
                     void* dst) {
  if (written) *written = 0;
  if (row < 0 || row > 7 || !kSingleByteRows[row]) return 0;
  size_t units = srcLen / 2;
  if (dstSize < units) return 0;
  const uint8_t* const* pages = kSingleByteRows[row];
  auto s = static_cast<const uint8_t*>(src);
  Out out(dstSize, dst, written);
  for (size_t k = 0; k < units; ++k) {
    unsigned u = UnitAt(s, srcLen, k);
    unsigned b = kDefaultChar;
    if (u < 0x80) {
      b = u;
    } else if (u < 0x3000) {
      const uint8_t* page = pages[u >> 8];
      if (page && page[u & 0xFF]) b = page[u & 0xFF];
    }
    out.Byte(b);
  }
  return 1;
}

int EncodeUtf8(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst) {
  auto s = static_cast<const uint8_t*>(src);
  Out out(dstSize, dst, written);
  size_t units = srcLen / 2;
  for (size_t k = 0; k < units; ++k) {
    uint32_t c = UnitAt(s, srcLen, k);
    if (In(c, 0xD800, 0xDBFF) && k + 1 < units && In(UnitAt(s, srcLen, k + 1), 0xDC00, 0xDFFF)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (UnitAt(s, srcLen, k + 1) - 0xDC00);
      ++k;
    } else if (In(c, 0xD800, 0xDFFF)) {
      c = kDefaultChar;  // lone surrogate
    }
    uint8_t b[4];
    size_t n;
    if (c < 0x80) {
      b[0] = static_cast<uint8_t>(c);
      n = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
      b[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      b[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
      b[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      b[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
      b[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      b[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      b[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      n = 4;
    }
    if (!out.Sequence(b, n)) return 0;
  }
  return 1;
}

int EncodeForCodePage(int codePage, size_t srcLen, const void* src, size_t dstSize,
                      size_t* written, void* dst) {
  switch (codePage) {
    case 932: return EncodeShiftJis(srcLen, src, dstSize, written, dst);
    case 936: return EncodeGb2312(srcLen, src, dstSize, written, dst);
    case 949: return EncodeUhc(srcLen, src, dstSize, written, dst);
    case 950: return EncodeBig5(srcLen, src, dstSize, written, dst);
    case 65001: return EncodeUtf8(srcLen, src, dstSize, written, dst);
    case 1250:
    case 1251:
    case 1253:
    case 1254:
    case 1257: return EncodeSingleByte(codePage - 1250, srcLen, src, dstSize, written, dst);
    default: return EncodeSingleByte(2, srcLen, src, dstSize, written, dst);
  }
}

// ---------------------------------------------------------------- dispatcher

int ConvertDirectoryText(int type, const char* src, char* dst, int codePage) {
  if (!src || !dst) return 0;
  std::memset(dst, 0, kDirectoryTextSize);
  const size_t len = std::strlen(src);
  // Working text of at most 255 units, so that a unit 0 always follows it.
  uint8_t work[kDirectoryTextSize] = {};
  const size_t workSize = kDirectoryTextSize - 2;
  size_t n = 0;
  const bool asian = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
  int ok = 1;
  switch (type) {
    case kCharsetUtf8:
      ok = DecodeUtf8(len, src, workSize, &n, work);
      if (ok && !asian) {
        int r = ToAnsiCodePage(work, n, dst, codePage);
        if (!r) std::memset(dst, 0, kDirectoryTextSize);
        return r;
      }
      break;
    case kCharsetShiftJis:
      if (codePage == 932) return CopyUnchanged(src, len, dst, codePage);
      ok = DecodeShiftJis(len, src, workSize, &n, work);
      break;
    case kCharsetEucJp: ok = DecodeEucJp(len, src, workSize, &n, work); break;
    case kCharsetCopy: return CopyUnchanged(src, len, dst, codePage);
    case kCharsetGb2312:
      if (codePage == 936) return CopyUnchanged(src, len, dst, codePage);
      ok = DecodeGb2312(len, src, workSize, &n, work);
      break;
    case kCharsetBig5:
      if (codePage == 950) return CopyUnchanged(src, len, dst, codePage);
      ok = DecodeBig5(len, src, workSize, &n, work);
      break;
    case kCharsetCp949:
      if (codePage == 949) return CopyUnchanged(src, len, dst, codePage);
      ok = DecodeUhc(len, src, workSize, &n, work);
      break;
    default: return 1;  // nothing decoded: an empty text
  }
  if (!ok) return 0;
  // The text ends at its first unit 0; what follows stays zero.
  size_t units = 0;
  while (2 * units < n && (work[2 * units] | work[2 * units + 1])) ++units;
  if (!EncodeForCodePage(codePage, 2 * units, work, kDirectoryTextSize - 1, nullptr, dst)) {
    std::memset(dst, 0, kDirectoryTextSize);
    return 0;
  }
  return 1;
}

}  // namespace lst::charset
