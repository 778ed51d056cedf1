/*
 * Encodes and decodes the module file's archive format over an in-memory byte string. Loading
 * reads through Take, which throws before passing the end, and storing appends to the output
 * string.
 */
#include "discovery/lddm/archive.h"

#include "platform/codepage.h"

namespace LDDM {

const char* Archive::Take(uint64_t n) {
  if (n > Left()) throw ArchiveError("end of file");
  const char* p = in_.data() + pos_;
  pos_ += n;
  return p;
}

uint64_t Archive::ReadUInt(unsigned bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(Take(bytes));
  uint64_t v = 0;
  // Bytes are assembled from the last to the first, so 0x34 0x12 reads as 0x1234.
  for (unsigned i = bytes; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

void Archive::WriteUInt(uint64_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t Archive::ReadLength() {
  uint64_t n = ReadUInt(1);
  // Each escape value moves to the next wider size: a length of 300 is stored as 0xFF, then 0x2C
  // 0x01.
  if (n < 0xFF) return n;
  n = ReadUInt(2);
  if (n < 0xFFFF) return n;
  n = ReadUInt(4);
  if (n < 0xFFFFFFFF) return n;
  return ReadUInt(8);
}

void Archive::Text(std::string& text) {
  if (!loading_) {
    uint64_t n = text.size();
    if (n < 0xFF) {
      WriteUInt(n, 1);
    } else {
      WriteUInt(0xFF, 1);
      // The stored two-byte length stays below 0xFFFE, because 0xFFFE after the 0xFF escape marks
      // a UTF-16 text when loading.
      if (n < 0xFFFE) {
        WriteUInt(n, 2);
      } else {
        WriteUInt(0xFFFF, 2);
        if (n < 0xFFFFFFFF) {
          WriteUInt(n, 4);
        } else {
          WriteUInt(0xFFFFFFFF, 4);
          WriteUInt(n, 8);
        }
      }
    }
    out_.append(text);
    return;
  }
  // UTF-16 marker: 0xFF, 0xFFFE, then a length in 16-bit units.
  bool wide = false;
  uint64_t n = ReadUInt(1);
  if (n == 0xFF) {
    n = ReadUInt(2);
    if (n == 0xFFFE) {
      wide = true;
      n = ReadLength();
    } else if (n == 0xFFFF) {
      n = ReadUInt(4);
      if (n == 0xFFFFFFFF) n = ReadUInt(8);
    }
  }
  uint64_t bytes = wide ? n * 2 : n;
  // n is checked before its doubled byte count, so a length too large to double without wrapping
  // is still rejected.
  if (n > Left() || bytes > Left()) throw ArchiveError("text beyond the end of the file");
  const char* p = Take(bytes);
  text.assign(p, bytes);
  if (wide) text = lst::cp::Utf16LeToAnsi(text);
}

void Archive::Int(int32_t& value) {
  if (loading_)
    value = static_cast<int32_t>(static_cast<uint32_t>(ReadUInt(4)));
  else
    WriteUInt(static_cast<uint32_t>(value), 4);
}

void Archive::Flag(uint8_t& value) {
  if (loading_)
    value = static_cast<uint8_t>(ReadUInt(1));
  else
    WriteUInt(value, 1);
}

uint64_t Archive::ReadCount(unsigned minEntryBytes) {
  uint64_t n = ReadUInt(2);
  if (n == 0xFFFF) {
    n = ReadUInt(4);
    if (n == 0xFFFFFFFF) n = ReadUInt(8);
  }
  // With 1000 bytes left and entries of at least 5 bytes, a count over 200 throws before the
  // caller builds anything.
  if (minEntryBytes && n > Left() / minEntryBytes) throw ArchiveError("count beyond the end of the file");
  return n;
}

void Archive::WriteCount(uint64_t count) {
  if (count < 0xFFFF) return WriteUInt(count, 2);
  WriteUInt(0xFFFF, 2);
  if (count < 0xFFFFFFFF) return WriteUInt(count, 4);
  WriteUInt(0xFFFFFFFF, 4);
  WriteUInt(count, 8);
}

}  // namespace LDDM
