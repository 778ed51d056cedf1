#!/usr/bin/env python3
"""The device's document-box web service, for peer tests.

box_peer.py <fixture.json> <work folder> <certificate> <key>

Serves HTTP on 127.0.0.1 and ::1 at port 80 and HTTPS at port 443 (the fixture's
"http_port" and "tls_port" change them), answers the service's requests from the
fixture (query values taken as sent, never URL-decoded), appends every request line
to <work folder>/requests.log and writes <work folder>/ready once it listens.  See
README.md for the fixture keys.
"""
import base64
import http.server
import json
import os
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

PREFIX = b"LSTPWD{"
SUFFIX = b"}LSTPWD"

fixture = {}
workdir = "."
lock = threading.Lock()
resets_done = {}


def log(line):
    with lock:
        with open(os.path.join(workdir, "requests.log"), "a", encoding="utf-8",
                  errors="backslashreplace") as f:
            f.write(line + "\n")


def decode_password(text):
    """The plain password of an ENC 1 value, or None."""
    key = bytes.fromhex(fixture.get("box_key", ""))
    try:
        outer = base64.b64decode(text, validate=True)
        if not (outer.startswith(PREFIX) and outer.endswith(SUFFIX)):
            return None
        sealed = base64.b64decode(outer[len(PREFIX):-len(SUFFIX)], validate=True)
        plain = AESGCM(key).decrypt(sealed[:12], sealed[12:], None)
        return plain.decode("latin-1")
    except Exception:
        return None


def element(name, value):
    if value is None:
        return ""
    if isinstance(value, dict):
        inner = "".join(element(k, v) for k, v in value.items())
        return "<%s>%s</%s>" % (name, inner, name)
    text = str(value).replace("&", "&amp;").replace("<", "&lt;")
    return "<%s>%s</%s>" % (name, text, name)


def reply(message, result="0", version="1.0"):
    body = {"Result": result}
    body.update(message)
    return ('<?xml version="1.0" encoding="UTF-8"?><BoxNwLib>%s%s</BoxNwLib>' %
            (element("Header", {"Version": version}), element("Message", body))).encode()


SETTINGS = {"SecurityMode": 1, "AuthenticationEnable": 0, "AuthenticationMethod": 3,
            "HashAlgorithm": 1, "AuthenticationDomainName": ""}


def raw_query(text):
    """The query's values as sent, like the device: split at "&" and at each pair's
    first "=", nothing decoded."""
    query = {}
    for pair in text.split("&") if text else []:
        name, _, value = pair.partition("=")
        query.setdefault(name, []).append(value)
    return query


def authorize(query):
    uid = query.get("UID", [""])[0]
    pwd = query.get("PWD", [""])[0]
    domain = query.get("DOMAIN", [None])[0]
    enc = query.get("ENC", ["0"])[0]
    plain = decode_password(pwd) if enc == "1" else pwd
    log("AUTH UID=%s PWD=%s DOMAIN=%s ENC=%s" % (uid, plain, domain, enc))
    if "authorize" in fixture:
        return str(fixture["authorize"])
    if uid == "Anonymous":
        return "1" if fixture.get("anonymous", True) else "0"
    for a in fixture.get("accounts", []):
        if a.get("user") == uid and a.get("password") == plain and \
                (domain is None or a.get("domain", "") == domain):
            return "1"
    return "0"


def book_bytes():
    if "book_size" in fixture:
        with lock:
            if "_book" not in fixture:
                row = b'<Contact><Name>Sample Person</Name><Fax>0311112222</Fax></Contact>\n'
                n = int(fixture["book_size"])
                head = b'<?xml version="1.0"?><AddressBook>\n'
                tail = b"</AddressBook>\n"
                body = row * ((n - len(head) - len(tail)) // len(row) + 1)
                fixture["_book"] = (head + body)[:n - len(tail)] + tail
        return fixture["_book"]
    return fixture.get("book", "<AddressBook/>").encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "BoxPeer"
    sys_version = ""

    def log_message(self, *args):
        pass

    def send_body(self, status, body, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            for i in range(0, len(body), 1 << 16):
                self.wfile.write(body[i:i + (1 << 16)])

    def reset(self):
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True
        try:
            self.connection.close()
        except OSError:
            pass

    def do_GET(self):
        log(self.requestline)
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        query = raw_query(url.query)
        with lock:
            left = fixture.get("reset", {}).get(path, 0) - resets_done.get(path, 0)
            if left > 0:
                resets_done[path] = resets_done.get(path, 0) + 1
        if left > 0:
            return self.reset()
        if path in fixture.get("dropoff", []):
            subprocess.run(["ip", "addr", "del", "127.0.0.1/8", "dev", "lo"], check=False)
            time.sleep(float(fixture.get("dropoff_seconds", 20)))
            return self.reset()
        delay = fixture.get("delay", {}).get(path)
        if delay:
            time.sleep(float(delay))
        status = int(fixture.get("status", {}).get(path, 200))
        result = str(fixture.get("result", {}).get(path, "0"))
        raw = fixture.get("replies", {}).get(path)
        if raw is not None:
            return self.send_body(status, raw.encode("utf-8"))
        if path == fixture.get("file_path", "/StowlyBox/book/abook.xml"):
            return self.send_body(status, book_bytes(),
                                  length=not fixture.get("no_content_length", False))
        if path == "/StowlyBox/boxnwGetSecuritySetting":
            settings = dict(SETTINGS)
            settings.update(fixture.get("settings", {}))
            body = reply({"SecuritySetting": settings}, result)
        elif path == "/StowlyBox/boxnwGetServiceStatus":
            body = reply({"AccessMode": {"Status": fixture.get("access_status", "1")}}, result)
        elif path == "/StowlyBox/boxnwAuthenticate":
            ok = authorize(query)
            body = reply({"AuthenticateResult": {
                "Authorize": ok, "WebSessionID": fixture.get("session_id", 4711)}}, result)
        elif path == "/StowlyBox/boxnwCheckAddressBookStatus":
            body = reply({"FilePath": fixture.get("file_path", "/StowlyBox/book/abook.xml")},
                         result)
        elif path in ("/StowlyBox/boxnwCreateAddressBook", "/StowlyBox/boxnwReleaseAddressBook",
                      "/StowlyBox/boxnwDisconnect"):
            body = reply({}, result)
        else:
            return self.send_body(404, b"")
        self.send_body(status, body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, family, address, tls):
        self.address_family = family
        self.tls = tls
        super().__init__(address, Handler)

    def server_bind(self):
        if self.address_family == socket.AF_INET6:
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        super().server_bind()

    def finish_request(self, request, client_address):
        if self.tls:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


def main():
    global fixture, workdir
    with open(sys.argv[1], encoding="utf-8") as f:
        fixture = json.load(f)
    workdir = sys.argv[2]
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[3], sys.argv[4])
    servers = []
    for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
        servers.append(Server(family, (host, int(fixture.get("http_port", 80))), None))
        servers.append(Server(family, (host, int(fixture.get("tls_port", 443))), tls))
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    with open(os.path.join(workdir, "ready"), "w") as f:
        f.write("ready\n")
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
