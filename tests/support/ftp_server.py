#!/usr/bin/python3
"""An FTP server for the tests: Debian's pyftpdlib on 127.0.0.1.

Binds a free port, prints "PORT <n>" once it listens, and serves until it is
ended. Every command it receives goes to the command log (--log) as one line,
"<session> <command> <argument>", written before the command is answered.
Names are taken byte for byte (surrogateescape), so the files on disk carry the
names the client sent.

Faults (--fault):
  size550    SIZE answers 550 for every file
  sizedrop   SIZE answers 421 and closes the control connection
  retrbreak  a download breaks off after 64 KiB (426)
  retrstall  a download stops moving after 64 KiB and never ends
  retrshort  a download ends after 64 KiB as if whole (226)
  retrwait   a download hands out 64 KiB, then waits until the file .fortsett
             is in the served folder before it hands out the rest
  nogreet    the server accepts connections and never greets
  nopassive  PASV and EPSV answer 502: only active data connections (PORT, EPRT)
  nopassive500  the same with 500, as from a server that does not know them
  slow       data connections move at most 256 KiB a second
With --cert and --key the server offers explicit TLS (AUTH TLS) for control and
data connections.
"""

import argparse
import itertools
import os
import sys
import threading
import time
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer

warnings.simplefilter("ignore")

_lock = threading.Lock()
_sessions = itertools.count(1)
_log = None


def record(session, cmd, arg):
    with _lock:
        _log.write(("%d %s %s\n" % (session, cmd, arg)).encode("utf-8", "surrogateescape"))
        _log.flush()


class Recording:
    """Logs every command before pyftpdlib handles it."""

    unicode_errors = "surrogateescape"
    auth_failed_timeout = 0

    def on_connect(self):
        self._session = next(_sessions)
        record(self._session, "CONNECT", "")

    def pre_process_command(self, line, cmd, arg):
        record(self._session, cmd, arg if arg is not None else "")
        return super().pre_process_command(line, cmd, arg)


class Size550:
    def ftp_SIZE(self, path):
        self.respond("550 SIZE not allowed here.")


class SizeDrop:
    def ftp_SIZE(self, path):
        self.respond("421 Service not available, closing control connection.")
        self.close_when_done()


class BreakingProducer:
    """Hands out the file's first 64 KiB, then fails."""

    def __init__(self, inner):
        self.inner = inner
        self.sent = 0

    def more(self):
        if self.sent >= 65536:
            raise RuntimeError("transfer broken off")
        chunk = self.inner.more()
        self.sent += len(chunk)
        return chunk


class StallingProducer(BreakingProducer):
    """Hands out the file's first 64 KiB, then hangs (this session only)."""

    def more(self):
        if self.sent >= 65536:
            time.sleep(3600)
        return super().more()


class EndingProducer(BreakingProducer):
    """Hands out the file's first 64 KiB, then ends as if that were all."""

    def more(self):
        if self.sent >= 65536:
            return b""
        return super().more()


class WaitingProducer(BreakingProducer):
    """Hands out the file's first 64 KiB, then waits for the go-ahead file."""

    go = None

    def more(self):
        if self.sent >= 65536:
            for _ in range(3000):
                if os.path.exists(self.go):
                    break
                time.sleep(0.02)
            return self.inner.more()
        return super().more()


def retr_through(producer):
    """A handler part whose downloads hand out their data through the producer."""

    class RetrThrough:
        use_sendfile = False   # the producer, not sendfile(), hands out the data

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "RETR" and isproducer:
                data = producer(data)
            return super().push_dtp_data(data, isproducer, file, cmd)

    return RetrThrough


def no_passive(reply):
    """A handler part that answers PASV and EPSV with the reply."""

    class NoPassive:
        def ftp_PASV(self, line):
            self.respond(reply)

        def ftp_EPSV(self, line):
            self.respond(reply)

    return NoPassive


class NoGreet:
    def handle(self):
        self._session = next(_sessions)
        record(self._session, "CONNECT", "")


def main():
    global _log
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", default="tester")
    parser.add_argument("--password", default="hemmelig")
    parser.add_argument("--fault", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    args = parser.parse_args()
    _log = open(args.log, "ab", buffering=0)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    authorizer.add_anonymous(args.root, perm="elradfmwMT")

    mixins = [Recording]
    mixins += {"size550": [Size550], "sizedrop": [SizeDrop], "retrbreak": [retr_through(BreakingProducer)],
               "retrstall": [retr_through(StallingProducer)], "retrshort": [retr_through(EndingProducer)],
               "retrwait": [retr_through(WaitingProducer)], "nogreet": [NoGreet],
               "nopassive": [no_passive("502 Passive mode not allowed here.")],
               "nopassive500": [no_passive("500 Command not understood.")]}.get(args.fault, [])
    WaitingProducer.go = os.path.join(args.root, ".fortsett")

    if args.cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            # pyftpdlib 1.5.7 does not read a client's TLS handshake on a data
            # connection it is about to send on (RETR, LIST) and resets it.
            def readable(self):
                return self._ssl_accepting or super().readable()

        base = TLS_FTPHandler
    elif args.fault == "slow":
        DataHandler = type("SlowData", (ThrottledDTPHandler,),
                           {"read_limit": 256 * 1024, "write_limit": 256 * 1024})
        base = FTPHandler
    else:
        DataHandler = DTPHandler
        base = FTPHandler

    handler = type("Handler", tuple(mixins) + (base,), {})
    handler.authorizer = authorizer
    handler.dtp_handler = DataHandler
    handler.banner = "test server ready."
    if args.cert:
        handler.certfile = args.cert
        handler.keyfile = args.key

    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    sys.stdout.write("PORT %d\n" % server.address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
