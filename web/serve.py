#!/usr/bin/env python3
"""A static server for the browser build, as a real host would serve it: the files the build
compressed beforehand (.br where the browser takes brotli, else .gz), the right types (.wasm
must be application/wasm for streaming compilation), content-hashed names cached for a year,
and everything else (index.html, the service worker, the manifest) revalidated on every
visit. The address is printed first."""
import argparse
import email.utils
import http.server
import os
import re
import socket

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}
# bubbleride.0123456789.wasm, icon-192.0123456789.png: the name changes with the bytes.
HASHED = re.compile(r"\.[0-9a-f]{10}\.[a-z]+$")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    directory = "."

    def do_GET(self):
        self.send(body=True)

    def do_HEAD(self):
        self.send(body=False)

    def send(self, body):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        name = os.path.normpath(path.lstrip("/"))
        full = os.path.join(self.directory, name)
        ext = os.path.splitext(name)[1]
        if name.startswith("..") or ext in (".gz", ".br") or not os.path.isfile(full):
            self.send_error(404)
            return
        accepted = self.headers.get("Accept-Encoding", "")
        encoding = None
        for enc, suffix in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(full + suffix):
                encoding, full = enc, full + suffix
                break
        stat = os.stat(full)
        etag = '"%x-%x%s"' % (int(stat.st_mtime), stat.st_size, "-" + encoding if encoding else "")
        self.send_response(304 if self.headers.get("If-None-Match") == etag else 200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        if HASHED.search(name):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if self.headers.get("If-None-Match") == etag:
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_header("Content-Length", str(stat.st_size))
        self.end_headers()
        if body:
            with open(full, "rb") as f:
                self.wfile.write(f.read())

    def log_message(self, fmt, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--dir", default="build/web")
    args = parser.parse_args()
    handler = type("BoundHandler", (Handler,), {"directory": args.dir})
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    shown = args.bind
    if args.bind == "0.0.0.0":
        shown = socket.gethostbyname(socket.gethostname())
    print("serving %s on http://%s:%d/" % (args.dir, shown, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
