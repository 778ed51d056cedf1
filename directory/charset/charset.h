// Table-driven character-set converters shared by the directory lookup and the
// fax book engine.
//
// UTF-16 text is passed as raw bytes, two a unit, little-endian (so a char[]
// value buffer read from a device can be handed over as it is); a unit 0 ends a
// text. Every converter takes (source length in bytes, source, destination size
// in bytes, out: bytes written (may be null), destination), writes no
// terminator of its own, never reads past the source length nor writes past the
// destination size, and returns 1 when done, 0 when the destination is too
// small (what was written so far stays).
//
// An encoder writes "?" for each unit the code page cannot hold (so two for a
// surrogate pair); Shift_JIS output writes the geta mark 81 AC instead.
#pragma once
#include <cstddef>

namespace lst::charset {

// ---- Decoders: byte encodings to UTF-16LE ----
int DecodeUtf8(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
int DecodeShiftJis(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
int DecodeEucJp(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
int DecodeGb2312(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
int DecodeUhc(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);  // CP949
int DecodeBig5(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);

// ---- Encoders: UTF-16LE to a code page; a unit 0 is written as a zero byte ----
// An unmappable unit becomes 81 AC (geta mark); a lone odd byte is ignored.
int EncodeShiftJis(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
// An odd trailing byte counts as a unit with a zero high byte.
int EncodeGb2312(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
int EncodeUhc(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
int EncodeBig5(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);
// row = code page - 1250: 0 (1250), 1 (1251), 2 (1252), 3 (1253), 4 (1254),
// 7 (1257). Also 0 when the row does not exist or dstSize is smaller than the
// number of source units.
int EncodeSingleByte(int row, size_t srcLen, const void* src, size_t dstSize, size_t* written,
                     void* dst);
// UTF-16LE to UTF-8 (surrogate pairs joined, a lone surrogate "?").
int EncodeUtf8(size_t srcLen, const void* src, size_t dstSize, size_t* written, void* dst);

// The encoder of an ANSI code page: 932 Shift_JIS, 936 GB2312, 949 CP949,
// 950 Big5, 65001 UTF-8, 1250/1251/1253/1254/1257 their single-byte rows, and
// every other code page the 1252 row.
int EncodeForCodePage(int codePage, size_t srcLen, const void* src, size_t dstSize,
                      size_t* written, void* dst);

// ---- Directory values ----
enum CharsetType {
  kCharsetUtf8 = 1,
  kCharsetShiftJis = 2,
  kCharsetEucJp = 3,
  kCharsetCopy = 4,
  kCharsetGb2312 = 5,
  kCharsetBig5 = 6,
  kCharsetCp949 = 7,
};
constexpr size_t kDirectoryTextSize = 512;

// Converts a zero-terminated directory value of the given character-set type to
// the ANSI code page into dst[512], which always ends with a zero byte on
// success. Returns non-zero when done (the byte count including the zero for
// UTF-8 values shown in a non-Asian code page, else 1), 0 on failure (a value
// longer than 255 characters, or converted text that does not fit). Values
// already in the code page are copied, cut at a whole character when longer
// than 511 bytes. A type outside 1 to 7 gives an empty text and success.
int ConvertDirectoryText(int type, const char* src, char* dst, int codePage);

}  // namespace lst::charset
