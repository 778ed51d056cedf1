#!/usr/bin/env python3
"""Generates directory/charset/tables.cpp from glibc's charmaps.

Run once when a table changes:  gen_tables.py [charmap-folder] [output]
The output is committed; the build does not run this script unless the
target "charset_tables" is built.  With --check as the first argument it only
tells (exit status 1) whether the output differs from the committed file.
"""
import gzip
import os
import re
import sys

CHECK = len(sys.argv) > 1 and sys.argv[1] == "--check"
if CHECK:
    del sys.argv[1]
CHARMAPS = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/i18n/charmaps"
OUTPUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "tables.cpp")

LINE = re.compile(r"^<U([0-9A-Fa-f]{4,8})>\s+((?:/x[0-9a-fA-F]{2})+)")


def load(name):
    """Byte sequence -> code point; the first line of a sequence wins."""
    table = {}
    with gzip.open(os.path.join(CHARMAPS, name + ".gz"), "rt", encoding="latin-1") as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            cp = int(m.group(1), 16)
            seq = bytes(int(x, 16) for x in m.group(2).split("/x")[1:])
            table.setdefault(seq, cp)
    return table


def double_byte(charmap, leads, trails):
    """Dense decoding table of a lead x trail grid (0 = no character)."""
    out = []
    for lead in range(leads[0], leads[1] + 1):
        for trail in range(trails[0], trails[1] + 1):
            cp = charmap.get(bytes([lead, trail]), 0)
            out.append(cp if cp <= 0xFFFF else 0)
    return out


# ---------------------------------------------------------------- GB2312 rows
def gb2312():
    gbk = load("GBK")
    gb18030 = load("GB18030")
    table = {}
    for lead in range(0xA1, 0xF8):
        for trail in range(0xA1, 0xFF):
            seq = bytes([lead, trail])
            if seq in gbk:
                table[seq] = gbk[seq]
            elif 0xAA <= lead <= 0xAF:
                # user-defined area 1: U+E000 onwards, row by row
                table[seq] = 0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1)
            else:
                # cells code page 936 leaves unassigned: its private-use values,
                # which GB18030 keeps except where it later took standard ones
                table[seq] = gb18030.get(seq, 0)
    # GB18030 assigned standard characters to these; code page 936 keeps the
    # private-use values of its sequence from U+E766.
    private = {0xA2E3: 0xE76C, 0xA8BC: 0xE7C7}
    for i, code in enumerate([0xA6D9, 0xA6DA, 0xA6DB, 0xA6DC, 0xA6DD, 0xA6DE,
                              0xA6DF, 0xA6EC, 0xA6ED, 0xA6F3]):
        private[code] = 0xE78D + i
    for code, cp in private.items():
        table[bytes([code >> 8, code & 0xFF])] = cp
    # the GB2312 mapping's own values
    table[b"\xA1\xA4"] = 0x30FB
    table[b"\xA1\xAA"] = 0x2015
    dec = double_byte(table, (0xA1, 0xF7), (0xA1, 0xFE))
    # the private-use sequence runs without gaps through the unassigned cells
    pua = [v for v in dec if 0xE766 <= v <= 0xE864]
    assert pua == sorted(pua) and len(set(pua)) == len(pua), "private-use order"
    assert 0 not in dec, "GB2312 rows must be complete"
    return dec


# ---------------------------------------------------------------- JIS tables
def jis():
    eucjp = load("EUC-JP")
    x0208 = [0] * (94 * 94)
    x0212 = [0] * (94 * 94)
    for seq, cp in eucjp.items():
        if len(seq) == 2 and 0xA1 <= seq[0] <= 0xFE and 0xA1 <= seq[1] <= 0xFE:
            x0208[(seq[0] - 0xA1) * 94 + seq[1] - 0xA1] = cp
        elif len(seq) == 3 and seq[0] == 0x8F and seq[1] >= 0xA1 and seq[2] >= 0xA1:
            x0212[(seq[1] - 0xA1) * 94 + seq[2] - 0xA1] = cp
    # the JIS X 0212 mapping gives the ASCII tilde here (the charmap a full-width one)
    x0212[(0x22 - 0x21) * 94 + 0x37 - 0x21] = 0x007E
    # NEC row 13 and the IBM extensions are not part of the mapping
    for cell in range(94):
        x0208[(0x2D - 0x21) * 94 + cell] = 0
    # the six cells that take the code page 932 choices
    for code, cp in {0x2141: 0xFF5E, 0x2142: 0x2225, 0x215D: 0xFF0D,
                     0x2171: 0xFFE0, 0x2172: 0xFFE1, 0x224C: 0xFFE2}.items():
        x0208[((code >> 8) - 0x21) * 94 + (code & 0xFF) - 0x21] = cp
    return x0208, x0212


def jis_reverse(dec, alternates):
    rev = {}
    for i, cp in enumerate(dec):
        if cp:
            code = ((i // 94) + 0x21) << 8 | ((i % 94) + 0x21)
            rev.setdefault(cp, code)
    for cp, code in alternates.items():
        rev.setdefault(cp, code)
    return rev


# ---------------------------------------------------------------- CP949, Big5
def cp949():
    charmap = load("CP949")
    for code in (0xA2E6, 0xA2E7):
        charmap.pop(bytes([code >> 8, code & 0xFF]), None)
    return double_byte(charmap, (0x81, 0xFD), (0x41, 0xFE))


BIG5_RANGES = ((0xA140, 0xA3BF), (0xA440, 0xC67E), (0xC940, 0xF9D5))
# Cells where the consortium's Big5 table differs from the code-page-950-based
# charmap (0xFFFD: the table gives no equivalent).
BIG5_CELLS = {
    0xA145: 0x2022, 0xA14E: 0xFF64, 0xA15A: 0xFFFD, 0xA1C2: 0x203E,
    0xA1C3: 0xFFFD, 0xA1C5: 0xFFFD, 0xA1E3: 0x223C, 0xA1F2: 0x2641,
    0xA1F3: 0x2609, 0xA1FE: 0xFFFD, 0xA240: 0xFFFD, 0xA241: 0xFF0F,
    0xA242: 0xFF3C, 0xA244: 0x00A5, 0xA246: 0x00A2, 0xA247: 0x00A3,
    0xA2CC: 0xFFFD, 0xA2CE: 0xFFFD,
}


def big5():
    charmap = load("BIG5")
    table = {}
    for lo, hi in BIG5_RANGES:
        for code in range(lo, hi + 1):
            seq = bytes([code >> 8, code & 0xFF])
            if seq in charmap:
                table[seq] = charmap[seq]
    for code, cp in BIG5_CELLS.items():
        table[bytes([code >> 8, code & 0xFF])] = cp
    assert len(table) == 13461, len(table)
    return double_byte(table, (0xA1, 0xF9), (0x40, 0xFE))


def dense_reverse(dec, leads, trails, skip=None):
    """Unit -> lead*256+trail; the lowest code wins for shared code points."""
    width = trails[1] - trails[0] + 1
    rev = [0] * 65536
    for i, cp in enumerate(dec):
        if not cp or (skip and skip[0] <= cp <= skip[1]):
            continue
        code = (leads[0] + i // width) << 8 | (trails[0] + i % width)
        if rev[cp] == 0 or code < rev[cp]:
            rev[cp] = code
    return rev


# ---------------------------------------------------------------- single-byte
def single_byte(name):
    rev = {}
    for seq, cp in load(name).items():
        if len(seq) == 1 and seq[0] >= 0x80 and 0x80 <= cp < 0x3000:
            rev.setdefault(cp, seq[0])
    return rev


# ---------------------------------------------------------------- output
def emit_array(out, ctype, name, values, per_line=16, static=False):
    out.append(f"{'static ' if static else ''}const {ctype} {name}[{len(values)}] = {{")
    for i in range(0, len(values), per_line):
        out.append("  " + ",".join(hex(v) if v else "0" for v in values[i:i + per_line]) + ",")
    out.append("};")


def emit_paged(out, ctype, name, mapping, pages):
    """Pages of 256 entries by the unit's high byte; absent pages are null."""
    present = []
    for page in range(pages):
        values = [mapping.get(page << 8 | lo, 0) for lo in range(256)]
        if any(values):
            emit_array(out, ctype, f"{name}_{page:02X}", values, static=True)
            present.append(page)
    out.append(f"const {ctype}* const {name}[{pages}] = {{")
    for page in range(pages):
        out.append(f"  {name}_{page:02X}," if page in present else "  nullptr,")
    out.append("};")


def main():
    out = ["// Generated by directory/charset/gen/gen_tables.py from glibc's charmaps.",
           "// Do not edit: change the script and build the target charset_tables.",
           '#include "directory/charset/tables.h"', "",
           "namespace lst::charset::tables {", ""]
    gb = gb2312()
    x0208, x0212 = jis()
    uhc = cp949()
    b5 = big5()
    emit_array(out, "uint16_t", "kGb2312Decode", gb)
    emit_array(out, "uint16_t", "kJis0208Decode", x0208)
    emit_array(out, "uint16_t", "kJis0212Decode", x0212)
    emit_array(out, "uint16_t", "kCp949Decode", uhc)
    emit_array(out, "uint16_t", "kBig5Decode", b5)
    emit_paged(out, "uint16_t", "kJis0208Encode", jis_reverse(x0208, {
        0x00A2: 0x2171, 0x00A3: 0x2172, 0x00AC: 0x224C, 0x2014: 0x213D,
        0x2016: 0x2142, 0x2212: 0x215D, 0x301C: 0x2141}), 256)
    emit_paged(out, "uint16_t", "kJis0212Encode", jis_reverse(x0212, {}), 256)
    emit_array(out, "uint16_t", "kGb2312Encode",
               dense_reverse(gb, (0xA1, 0xF7), (0xA1, 0xFE), skip=(0x0080, 0x2014)))
    emit_array(out, "uint16_t", "kCp949Encode", dense_reverse(uhc, (0x81, 0xFD), (0x41, 0xFE)))
    emit_array(out, "uint16_t", "kBig5Encode", dense_reverse(b5, (0xA1, 0xF9), (0x40, 0xFE)))
    rows = []
    for row in range(8):
        if row in (5, 6):
            rows.append(None)
            continue
        name = f"kSingleByteRow{row}"
        emit_paged(out, "uint8_t", name, single_byte(f"CP{1250 + row}"), 0x30)
        rows.append(name)
    out.append("const uint8_t* const* const kSingleByteRows[8] = {")
    out.extend(f"  {r}," if r else "  nullptr," for r in rows)
    out.append("};")
    out += ["", "}  // namespace lst::charset::tables", ""]
    text = "\n".join(out)
    if CHECK:
        with open(OUTPUT) as f:
            same = f.read() == text
        print("tables are current" if same else f"{OUTPUT} differs from the generated tables")
        sys.exit(0 if same else 1)
    with open(OUTPUT, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
