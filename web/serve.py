#!/usr/bin/env python3
"""Serves the page's folder (build/web) over HTTP: Python's own static server
with the types a browser wants for the page's files, and nothing cached
between builds. Prints the addresses a browser can open.

    web/serve.py DIR [--host 127.0.0.1] [--port 8080]
"""
import argparse
import functools
import http.server
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript", ".data": "application/octet-stream",
                             ".rds": "text/plain; charset=utf-8"})

    def end_headers(self):
        # A rebuilt page is seen at the next reload; offline play is the service worker's.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def lan_addresses():
    """This machine's addresses on its networks, as a phone beside it would reach it."""
    found = set()
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))  # no packet is sent: this only picks the outgoing interface
            found.add(s.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.add(info[4][0])
    except OSError:
        pass
    return sorted(a for a in found if not a.startswith("127."))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.dir)
    try:
        server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    except OSError as e:
        print("revduel: cannot serve on %s:%d: %s" % (args.host, args.port, e.strerror), file=sys.stderr)
        return 1
    port = server.server_address[1]
    print("revduel: serving %s" % args.dir)
    print("  open http://127.0.0.1:%d/" % port)
    if args.host in ("0.0.0.0", ""):
        for address in lan_addresses():
            print("  on a phone on the same network: http://%s:%d/" % (address, port))
    elif args.host != "127.0.0.1":
        print("  or http://%s:%d/" % (args.host, port))
    print("  (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
