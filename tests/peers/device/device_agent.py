#!/usr/bin/python3
"""pass_persist back end of the device simulator.

snmpd hands every GET and GETNEXT below .1.3.6.1 to this script, which answers
from a JSON fixture describing one device (see README.md for the format).
Usage: device_agent.py <fixture.json> [<request log>]
"""
import json
import os
import sys
import time

ENTERPRISE = "1.3.6.1.4.1.32473"
CONTACT_TABLE = ENTERPRISE + ".2.3.50.1.3.22.1.1"
GROUP_TABLE = ENTERPRISE + ".2.3.50.1.3.22.2.1"

# Column kinds of the fax book tables: integers, UTF-16LE texts, other texts.
CONTACT_INT = {5, 8, 15, 16, 17, 18, 20, 21, 23, 24, 25, 26, 27, 37}
CONTACT_UTF16 = {3, 9, 10, 11, 29, 30, 31, 34}
CONTACT_TEXT = {4, 6, 7, 12, 13, 14, 22, 33, 35}
GROUP_INT = {2, 5, 8, 9, 10}
GROUP_UTF16 = {3, 4}
GROUP_TEXT = {6, 7}


def key(oid):
    return tuple(int(p) for p in oid.strip(".").split(".") if p != "")


def text_bytes(value, utf16):
    """A fixture text: a string (UTF-16LE or UTF-8 on the wire) or {"hex": "..."}."""
    if isinstance(value, dict) and "hex" in value:
        return bytes.fromhex(value["hex"].replace(" ", ""))
    if isinstance(value, dict) and "latin1" in value:
        return value["latin1"].encode("latin-1")
    return str(value).encode("utf-16-le" if utf16 else "utf-8")


class Device:
    def __init__(self, fixture):
        self.values = {}  # oid tuple -> (type, wire text)
        self.faults = {}  # oid tuple -> fault dict (with a use counter)
        self.load(fixture)
        self.order = sorted(self.values)

    def put(self, oid, kind, value):
        if kind in ("integer", "gauge", "counter", "timeticks"):
            wire = str(int(value))
        elif kind == "objectid":
            wire = "." + str(value).strip(".")
        elif kind == "ipaddress":
            wire = str(value)
        elif kind == "octet":
            wire = " ".join("%02x" % b for b in value) if value else ""
        else:
            raise ValueError("unknown type " + kind)
        self.values[key(oid)] = (kind, wire)

    def put_cell(self, table, col, row, value, ints, utf16):
        oid = "%s.%d.1.%d" % (table, col, row)
        if col in ints:
            self.put(oid, "integer", value if value is not None else 0)
        else:
            self.put(oid, "octet", text_bytes(value if value is not None else "", col in utf16))

    def table(self, table, rows, count, count_col, ints, utf16, texts):
        if count is not None:
            self.put("%s.%d.1.1" % (table, count_col), "integer", count)
        for r, row in enumerate(rows, start=1):
            for col in sorted(ints | utf16 | texts):
                if str(col) in row and row[str(col)] is None:
                    continue  # a cell the device does not have
                self.put_cell(table, col, r, row.get(str(col)), ints, utf16)

    def load(self, f):
        system = {
            "1.3.6.1.2.1.1.1.0": ("octet", f.get("sysDescr", "Simulated device").encode()),
            "1.3.6.1.2.1.1.5.0": ("octet", f.get("sysName", "simdevice").encode()),
        }
        if f.get("sysObjectID"):
            system["1.3.6.1.2.1.1.2.0"] = ("objectid", f["sysObjectID"])
        for oid, (kind, value) in system.items():
            self.put(oid, kind, value)
        contacts = f.get("contacts", [])
        groups = f.get("groups", [])
        if f.get("contact_table", True):
            self.table(CONTACT_TABLE, contacts, f.get("contact_count", len(contacts)), 2,
                       CONTACT_INT, CONTACT_UTF16, CONTACT_TEXT)
        if f.get("group_table", True):
            self.table(GROUP_TABLE, groups, f.get("group_count", len(groups)), 11,
                       GROUP_INT, GROUP_UTF16, GROUP_TEXT)
        # Any further objects: {"oid": {"type": ..., "value": ...}}; type "string"
        # is UTF-8 text, "utf16" UTF-16LE text, "hex" raw octets.
        for oid, entry in f.get("objects", {}).items():
            kind, value = entry["type"], entry["value"]
            if kind == "string":
                self.put(oid, "octet", str(value).encode("utf-8"))
            elif kind == "utf16":
                self.put(oid, "octet", str(value).encode("utf-16-le"))
            elif kind == "hex":
                self.put(oid, "octet", bytes.fromhex(value.replace(" ", "").replace(":", "")))
            else:
                self.put(oid, kind, value)
        for oid in f.get("absent", []):
            self.values.pop(key(oid), None)
        for fault in f.get("faults", []):
            self.faults[key(fault["oid"])] = dict(fault, used=0)

    def fault(self, k):
        """The fault that applies to this request of k, or None."""
        f = self.faults.get(k)
        if not f:
            return None
        f["used"] += 1
        times = f.get("times")
        if times is not None and f["used"] > times:
            return None
        return f

    def answer(self, k):
        v = self.values.get(k)
        if v is None:
            return None
        return (".".join(str(p) for p in k), v[0], v[1])

    def get(self, k):
        f = self.fault(k)
        if f:
            kind = f.get("kind", "drop")
            if kind == "nosuchname":
                return None
            if kind == "drop":
                # snmpd waits for this reply: the client's request times out.
                time.sleep(float(f.get("seconds", 1.5)))
                return None
            if kind == "delay":
                time.sleep(float(f.get("seconds", 0.2)))
            if kind == "hold":
                # Answered once the test has created the file (at most a minute).
                end = time.monotonic() + 60
                while not os.path.exists(f["file"]) and time.monotonic() < end:
                    time.sleep(0.01)
        return self.answer(k)

    def getnext(self, k):
        import bisect
        i = bisect.bisect_right(self.order, k)
        while i < len(self.order):
            a = self.answer(self.order[i])
            if a:
                return a
            i += 1
        return None


def main():
    with open(sys.argv[1], encoding="utf-8") as fh:
        device = Device(json.load(fh))
    log = open(sys.argv[2], "a", buffering=1) if len(sys.argv) > 2 else None
    out = sys.stdout
    while True:
        line = sys.stdin.readline()
        if not line:
            return
        cmd = line.strip()
        if cmd == "PING":
            out.write("PONG\n")
            out.flush()
            continue
        if cmd not in ("get", "getnext", "set"):
            continue
        oid = sys.stdin.readline().strip()
        if cmd == "set":
            sys.stdin.readline()  # type and value
            out.write("not-writable\n")
            out.flush()
            continue
        if log:
            log.write("%s %s\n" % (cmd, oid.strip(".")))
        k = key(oid)
        a = device.get(k) if cmd == "get" else device.getnext(k)
        if a is None:
            out.write("NONE\n")
        else:
            out.write(".%s\n%s\n%s\n" % a)
        out.flush()


if __name__ == "__main__":
    main()
