#!/usr/bin/python3
"""A scripted HTTP server on 127.0.0.1 for the update tests.

Prints its port on stdout once it listens. What it answers comes from a JSON file (--routes), read again
at every request so that a test can change it between requests: an object mapping a path (without query)
to a route with these optional fields:

  status, reason       the status line (default 200 and the standard phrase)
  body | body_b64 | body_file
                       the body: text (UTF-8), base64 bytes, or the bytes of a file
  length               "auto" (a Content-Length line, the default) or "none" (no length: the body ends when
                       the connection closes)
  head_length          the Content-Length of the answer to HEAD, when it should differ from the body
  raw_headers          header lines written exactly as given
  location             a Location header (for redirects)
  chunk, delay         write the body in pieces of chunk bytes with delay seconds between them
  close_after          close the connection after this many body bytes
  stall_after          after this many body bytes keep the connection open and send nothing more

An unknown path gets "404 Not Found". Every request line and its headers are appended to
OUTDIR/requests.log.
"""
import argparse
import base64
import http.server
import json
import os
import time


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--routes", required=True)
    return parser.parse_args()


ARGS = parse_args()


def body_of(route):
    if "body_b64" in route:
        return base64.b64decode(route["body_b64"])
    if "body_file" in route:
        with open(route["body_file"], "rb") as f:
            return f.read()
    return route.get("body", "").encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(ARGS.outdir, "requests.log"), "a") as f:
            f.write(self.requestline + "\n" + str(self.headers) + "\n")

    def route(self):
        with open(ARGS.routes) as f:
            routes = json.load(f)
        return routes.get(self.path.split("?")[0], {"status": 404, "reason": "Not Found", "body": "no such file"})

    def answer(self, send_body):
        self.record()
        route = self.route()
        body = body_of(route)
        self.close_connection = True
        self.send_response_only(route.get("status", 200), route.get("reason"))
        self.send_header("Connection", "close")
        if not send_body and "head_length" in route:
            self.send_header("Content-Length", str(route["head_length"]))
        elif route.get("length", "auto") == "auto":
            self.send_header("Content-Length", str(len(body)))
        if "location" in route:
            self.send_header("Location", route["location"])
        for line in route.get("raw_headers", []):
            self._headers_buffer.append((line + "\r\n").encode("latin-1"))
        self.end_headers()
        if send_body:
            self.write_body(route, body)

    def write_body(self, route, body):
        limit = min(route.get("close_after", len(body)), route.get("stall_after", len(body)))
        chunk = route.get("chunk", 65536)
        for start in range(0, limit, chunk):
            self.wfile.write(body[start:min(start + chunk, limit)])
            self.wfile.flush()
            time.sleep(route.get("delay", 0))
        if "stall_after" in route:
            time.sleep(120)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
