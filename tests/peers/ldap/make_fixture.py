#!/usr/bin/env python3
"""Writes the LDIF of a test directory to standard output.

main:   dc=example,dc=com with the users of the bind tests (ou=people), the
        attribute-mapping cases (ou=mapping), 1000 people (ou=bulk) and names in
        Greek, Cyrillic, Japanese and Polish (ou=scripts).
legacy: lid=legacy with one entry per legacy character set, its names stored
        as bytes of that set (lid=sjis, lid=eucjp, lid=gb2312, lid=big5, lid=cp949).
"""
import base64
import sys


def attr(name, value):
    if isinstance(value, str):
        raw = value.encode("utf-8")
    else:
        raw = value
    safe = raw and all(0x20 <= b < 0x7F for b in raw) and raw[:1] not in (b" ", b":", b"<")
    if safe and not raw.endswith(b" "):
        return f"{name}: {raw.decode('ascii')}"
    return f"{name}:: {base64.b64encode(raw).decode('ascii')}"


def entry(dn, *pairs):
    lines = [attr("dn", dn)]
    for name, value in pairs:
        lines.append(attr(name, value))
    return "\n".join(lines) + "\n\n"


PERSON = [("objectClass", "inetOrgPerson"), ("objectClass", "listaraContact")]


def main_directory():
    out = [entry("dc=example,dc=com", ("objectClass", "dcObject"),
                 ("objectClass", "organization"), ("dc", "example"), ("o", "Example"))]
    for ou in ("people", "mapping", "bulk", "scripts"):
        out.append(entry(f"ou={ou},dc=example,dc=com", ("objectClass", "organizationalUnit"),
                         ("ou", ou)))
    # Bind users: the password is kept in the clear so that SASL can check it.
    out.append(entry("uid=simple,ou=people,dc=example,dc=com", *PERSON, ("uid", "simple"),
                     ("cn", "Simple User"), ("sn", "User"), ("userPassword", "simple-pass")))
    out.append(entry("uid=sasluser,ou=people,dc=example,dc=com", *PERSON, ("uid", "sasluser"),
                     ("cn", "Sasl User"), ("sn", "User"), ("userPassword", "sasl-pass")))
    m = "ou=mapping,dc=example,dc=com"
    # m1: every mapped attribute; sn before givenName.
    out.append(entry(f"uid=m1,{m}", *PERSON, ("uid", "m1"), ("cn", "Anna Berg"),
                     ("sn", "Berg"), ("givenName", "Anna"), ("o", "Acme"), ("ou", "Sales"),
                     ("mail", "anna@example.com"),
                     ("facsimileTelephoneNumber", "+1 555 0101"),
                     ("facsimileTelephoneNumber", "+1 555 0102"),
                     ("facsimileTelephoneNumber", "+1 555 0103"),
                     ("personalTitle", "Dr."), ("generationQualifier", "Jr.")))
    # m2: givenName and no sn.
    out.append(entry(f"uid=m2,{m}", ("objectClass", "organizationalRole"),
                     ("objectClass", "extensibleObject"), ("uid", "m2"), ("cn", "Bo"),
                     ("givenName", "Bo")))
    # m3: three mail values, one fax of 200 digits, givenName before sn.
    out.append(entry(f"uid=m3,{m}", *PERSON, ("uid", "m3"), ("cn", "Cy Dahl"),
                     ("givenName", "Cy"), ("sn", "Dahl"),
                     ("mail", "one@example.com"), ("mail", "two@example.com"),
                     ("mail", "three@example.com"),
                     ("facsimileTelephoneNumber", "1" * 200)))
    # m4: the other company and department names, a value with line breaks and
    # a value of 300 bytes of two-byte characters.
    out.append(entry(f"uid=m4,{m}", *PERSON, ("uid", "m4"), ("cn", "Eva"), ("sn", "Fox"),
                     ("company", "Comp Inc"), ("department", "Dept A"),
                     ("mail", "line\r\nbreak@example.com"),
                     ("description", "ignored"),
                     ("title", "\u00e9" * 150)))
    out.append(entry(f"uid=m5,{m}", *PERSON, ("uid", "m5"), ("cn", "Gil"), ("sn", "Hart"),
                     ("companyName", "CoName Ltd"),
                     ("givenName", "\u00e9" * 150)))
    # Names that code page 1252 cannot hold, wholly or in part.
    for uid, given, sn in (("s1", "\u03a3\u03c9\u03ba\u03c1\u03ac\u03c4\u03b7\u03c2",
                            "\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2"),
                           ("s2", "\u0418\u0432\u0430\u043d", "\u041f\u0435\u0442\u0440\u043e\u0432"),
                           ("s3", "\u592a\u90ce", "\u5c71\u7530"),
                           ("s4", "Zofia", "\u0141\u00f3d\u017a")):
        out.append(entry(f"uid={uid},ou=scripts,dc=example,dc=com", *PERSON, ("uid", uid),
                         ("cn", f"{given} {sn}"), ("sn", sn), ("givenName", given),
                         ("mail", f"{uid}@example.com")))
    # A referral to another server: a search based on it ends with result 10.
    out.append(entry("ou=elsewhere,dc=example,dc=com", ("objectClass", "referral"),
                     ("objectClass", "extensibleObject"), ("ou", "elsewhere"),
                     ("ref", "ldap://other.example.com/ou=elsewhere,dc=example,dc=com")))
    # 1000 people
    for i in range(1, 1001):
        out.append(entry(f"uid=p{i:04d},ou=bulk,dc=example,dc=com", *PERSON,
                         ("uid", f"p{i:04d}"), ("cn", f"Person {i:04d}"),
                         ("givenName", f"Given{i:04d}"), ("sn", f"Family{i:04d}"),
                         ("o", "Bulk Corporation"), ("ou", f"Unit {i % 17}"),
                         ("mail", f"person{i:04d}@example.com"),
                         ("facsimileTelephoneNumber", f"+1 555 {i:04d}")))
    return "".join(out)


LEGACY = [
    ("sjis", "cp932", "\u5c71\u7530", "\u592a\u90ce\uff71"),   # yamada taro + half-width a
    ("eucjp", "euc_jp", "\u5c71\u7530", "\u592a\u90ce\uff71"),
    ("gb2312", "gb2312", "\u5f20", "\u4f1f"),
    ("big5", "big5", "\u9673", "\u5927\u6587"),
    ("cp949", "cp949", "\uae40", "\ucca0\uc218"),
]


def legacy_directory():
    out = [entry("lid=legacy", ("objectClass", "legacyContact"), ("lid", "legacy"))]
    for lid, codec, sn, given in LEGACY:
        out.append(entry(f"lid={lid},lid=legacy", ("objectClass", "legacyContact"),
                         ("lid", lid), ("charset", codec),
                         ("sn", sn.encode(codec)), ("givenName", given.encode(codec)),
                         ("mail", f"{lid}@example.com")))
    return "".join(out)


if __name__ == "__main__":
    sys.stdout.write(main_directory() if sys.argv[1] == "main" else legacy_directory())
