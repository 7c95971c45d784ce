#!/usr/bin/env python3
"""Serves the sample promotion catalogue and its media on the loopback address.

    scripts/serve-promotion.py [--dir build/promotion-sample] [--port 8765]
    build/app/lastline --promotion-sheet http://127.0.0.1:8765

The catalogue is answered at /spreadsheet/ccc (the path the game asks for) with "{HOST}"
replaced by this server's address and "{STORE}" by the store's details-page address. The
server listens on 127.0.0.1 only, answers at most --max-requests requests and stops by itself
after --seconds.
"""
import argparse
import http.server
import os
import sys
import threading
import urllib.parse


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--dir", default=os.path.join(here, "..", "build", "promotion-sample"))
    p.add_argument("--port", type=int, default=8765, help="0: any free port (printed)")
    p.add_argument("--seconds", type=float, default=600)
    p.add_argument("--max-requests", type=int, default=500)
    p.add_argument("--store", default="https://play.google.com/store/apps/details?id=")
    a = p.parse_args()
    root = os.path.realpath(a.dir)
    if not os.path.isfile(os.path.join(root, "catalogue.csv")):
        sys.exit("serve-promotion: no catalogue in %s (build the project first)" % root)
    host = ""
    types = {".csv": "text/csv", ".png": "image/png", ".jpg": "image/jpeg", ".mp4": "video/mp4"}
    count = {"n": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            count["n"] += 1
            path = urllib.parse.urlsplit(self.path).path
            if path == "/spreadsheet/ccc":
                with open(os.path.join(root, "catalogue.csv"), encoding="utf-8") as f:
                    body = f.read().replace("{HOST}", host).replace("{STORE}", a.store).encode()
                return self.answer(200, "text/csv", body)
            file = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not file.startswith(root + os.sep) or not os.path.isfile(file):
                return self.answer(404, "text/plain", b"not found")
            with open(file, "rb") as f:
                self.answer(200, types.get(os.path.splitext(file)[1], "application/octet-stream"), f.read())

        def answer(self, status, kind, body):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            if count["n"] >= a.max_requests:
                threading.Thread(target=server.shutdown, daemon=True).start()

        def log_message(self, fmt, *args):
            sys.stderr.write("serve-promotion: " + fmt % args + "\n")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    host = "http://127.0.0.1:%d" % server.server_address[1]
    timer = threading.Timer(a.seconds, server.shutdown)
    timer.daemon = True
    timer.start()
    print("serve-promotion: %s for %g s (at most %d requests)" % (host, a.seconds, a.max_requests), flush=True)
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
