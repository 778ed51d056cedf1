#!/usr/bin/env python3
"""Turns a language table (number<TAB>text) into C++ source for a language module."""
import sys


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(n, "\\" + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def c_literal(text):
    data = text.encode("utf-8")
    return '"' + "".join(
        chr(b) if 32 <= b < 127 and chr(b) not in '"\\?' else "\\%03o" % b for b in data) + '"'


def main(src, dst):
    table = {}
    with open(src, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            num, sep, text = line.partition("\t")
            if not sep or not num.strip().isdigit():
                sys.exit(f"{src}:{lineno}: expected number<TAB>text")
            n = int(num)
            if n in table:
                sys.exit(f"{src}:{lineno}: string {n} is defined twice")
            table[n] = unescape(text)
    with open(dst, "w", encoding="utf-8") as out:
        out.write("// Generated from %s; do not edit.\n" % src.split("/")[-1])
        out.write('#include "lang/langtable.h"\n\nnamespace {\nconst lst::lang::Entry kEntries[] = {\n')
        for n in sorted(table):
            out.write("    {%d, %s},\n" % (n, c_literal(table[n])))
        out.write("};\n}  // namespace\n\n")
        out.write("const lst::lang::Entry* const lst::lang::kTable = kEntries;\n")
        out.write("const unsigned lst::lang::kTableSize = %d;\n" % len(table))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
