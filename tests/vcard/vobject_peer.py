#!/usr/bin/env python3
"""An outside vCard reader and writer for the engine's tests.

read FILE  : prints the card's N parts, FN, fax TELs and EMAILs as JSON.
write FILE : writes a card made by vobject.
"""
import json
import sys

import vobject


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        card = vobject.readOne(f.read())
    n = card.n.value
    out = {
        "family": n.family, "given": n.given, "prefix": n.prefix, "suffix": n.suffix,
        "fn": card.fn.value,
        "tels": [[sorted(t.type_paramlist), t.value] for t in card.contents.get("tel", [])],
        "emails": [e.value for e in card.contents.get("email", [])],
        "org": card.org.value if "org" in card.contents else [],
    }
    print(json.dumps(out, ensure_ascii=False, sort_keys=True))


def write(path):
    card = vobject.vCard()
    card.add("n").value = vobject.vcard.Name(family="Größe", given="Zoë", prefix="Dr.",
                                             suffix="PhD")
    card.add("fn").value = "Zoë Größe"
    card.add("org").value = ["Acme, Inc.", "Sales"]
    tel = card.add("tel")
    tel.value = "+49 30 1234"
    tel.type_paramlist = ["WORK", "FAX"]
    tel = card.add("tel")
    tel.value = "+49 30 9999"
    tel.type_paramlist = ["HOME", "FAX"]
    email = card.add("email")
    email.value = "zoe@example.com"
    email.type_paramlist = ["INTERNET"]
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(card.serialize())


if __name__ == "__main__":
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2])
