#!/usr/bin/python3
"""The device's FTP service for peer tests: pyftpdlib on 127.0.0.1 and ::1.

ftp_peer.py <root> <user> <password> <port> <log>

Serves <root> read-only to one account; a file that is not there is answered
"550 File not found."; logins (and failed ones) are appended to <log>.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, port, log = sys.argv[1:6]
    port = int(port)

    def note(line):
        with open(log, "a") as f:
            f.write(line + "\n")

    # Noted before the reply goes out, so a client that has its answer finds
    # the line written.
    class Handler(FTPHandler):
        def handle_auth_success(self, home, password, msg_login):
            note("login " + self.username)
            return super().handle_auth_success(home, password, msg_login)

        def handle_auth_failed(self, msg, password):
            note("failed " + self.username)
            return super().handle_auth_failed(msg, password)

        def ftp_RETR(self, file):
            if not os.path.isfile(file):
                self.respond("550 File not found.")
                return
            return super().ftp_RETR(file)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "Listara test FTP peer"
    Handler.auth_failed_timeout = 0.2
    ioloop = IOLoop()
    servers = [FTPServer((host, port), Handler, ioloop=ioloop) for host in ("127.0.0.1", "::1")]
    note("ready")
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
