# FTP server of the tests: pyftpdlib on 127.0.0.1 and a free port, one user
# with every right on ROOT. The port goes to PORTFILE (written beside and
# renamed) once it listens. With --short-store every stored file is cut by
# one byte after it arrived (a server that loses data); with --stall RETR a
# download is announced and then never sent, with --stall STOR an upload is
# never answered, with --stall STOR-DATA an upload is announced and its data
# connection never read, with --stall CWD a change of folder is never
# answered, with --stall GREETING a connection is never greeted (servers
# that hang). SIGTERM ends it.
import logging
import os
import signal
import socket
import sys

# Neither TLS nor server processes are used: pyftpdlib's optional imports of
# them are refused, as they took most of its start time.
sys.modules["OpenSSL"] = None
sys.modules["multiprocessing"] = None

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, portfile, user, password = sys.argv[1:5]
    short = "--short-store" in sys.argv[5:]
    stall = sys.argv[sys.argv.index("--stall") + 1] if "--stall" in sys.argv[5:] else ""
    # STOR-DATA: the passive data connections go to a listener that never
    # reads (the kernel accepts them; their bytes fill its buffers).
    hole = None
    if stall == "STOR-DATA":
        hole = socket.socket()
        hole.bind(("127.0.0.1", 0))
        hole.listen(8)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwM")

    class Handler(FTPHandler):
        def ftp_RETR(self, file):
            if stall == "RETR":
                self.respond("150 File status okay. About to open data connection.")
                return
            return FTPHandler.ftp_RETR(self, file)

        def handle(self):
            if stall == "GREETING":
                return
            return FTPHandler.handle(self)

        def ftp_PASV(self, line):
            if hole is None:
                return FTPHandler.ftp_PASV(self, line)
            port = hole.getsockname()[1]
            self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port >> 8, port & 255))

        def ftp_STOR(self, file, mode="w"):
            if stall == "STOR":
                return
            if stall == "STOR-DATA":
                self.respond("150 File status okay. About to open data connection.")
                return
            return FTPHandler.ftp_STOR(self, file, mode)

        def ftp_CWD(self, path):
            if stall == "CWD":
                return
            return FTPHandler.ftp_CWD(self, path)

        def on_file_received(self, file):
            if short:
                size = os.path.getsize(file)
                if size > 0:
                    os.truncate(file, size - 1)

    Handler.authorizer = auth
    Handler.auth_failed_timeout = 0
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    logging.basicConfig(filename=os.path.join(os.path.dirname(portfile), "ftp.log"), level=logging.INFO)
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    tmp = portfile + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, portfile)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
