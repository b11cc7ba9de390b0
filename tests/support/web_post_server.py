#!/usr/bin/python3
"""A raw HTTP server on loopback for the form poster and SMS gateway tests.

Prints its port on stdout once it listens. Every request is appended byte for byte (request line, header
lines, body) to OUTDIR/requests.raw. The answer:

  --reply TEXT       the body (UTF-8), default empty; --reply-latin1 sends TEXT's code points as bytes
  --status, --reason the status line (default 200 OK)
  --location URL     a Location header line (for a redirect)
  --chunk N, --delay S
                     write the answer in pieces of N bytes with S seconds between them
  --silent           read the request and never answer (the connection stays open)
  --close-after N    announce the whole body but close the connection after N of its bytes
  --unaccepted       a listening socket whose queue is already full: a connection is never made
  --tls MODE         TLS with a certificate made at start: "wrong-host" (issued for another name by a
                     trusted test CA), "expired" (for the right address, trusted CA, out of date) or
                     "untrusted" (right address, unknown CA). The trusted CA goes to OUTDIR/ca.pem.
  --host ADDRESS     the address to listen on; "random" takes a free 127.x.y.z (needed with --port 443,
                     which several tests may want at once) and writes it to OUTDIR/host
  --port N           default 0: any free port
"""
import argparse
import datetime
import ipaddress
import os
import random
import socket
import socketserver
import ssl
import threading
import time


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--reply", default="")
    parser.add_argument("--reply-latin1", action="store_true")
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--reason", default="OK")
    parser.add_argument("--location")
    parser.add_argument("--chunk", type=int, default=0)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--close-after", type=int)
    parser.add_argument("--unaccepted", action="store_true")
    parser.add_argument("--tls", choices=["wrong-host", "expired", "untrusted"])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    return parser.parse_args()


ARGS = parse_args()
LOCK = threading.Lock()


def make_certificate(address):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    now = datetime.datetime.utcnow()

    def name(text):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])

    def authority(title):
        key = ec.generate_private_key(ec.SECP256R1())
        cert = (x509.CertificateBuilder().subject_name(name(title)).issuer_name(name(title))
                .public_key(key.public_key()).serial_number(x509.random_serial_number())
                .not_valid_before(now - datetime.timedelta(days=1))
                .not_valid_after(now + datetime.timedelta(days=30))
                .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                .sign(key, hashes.SHA256()))
        return key, cert

    trusted_key, trusted = authority("Zelvan test CA")
    with open(os.path.join(ARGS.outdir, "ca.pem"), "wb") as f:
        f.write(trusted.public_bytes(serialization.Encoding.PEM))
    issuer_key, issuer = authority("Unknown CA") if ARGS.tls == "untrusted" else (trusted_key, trusted)
    if ARGS.tls == "wrong-host":
        alt_name = x509.DNSName("gateway.zelvan.test")
    else:
        alt_name = x509.IPAddress(ipaddress.ip_address(address))
    start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=30)
    if ARGS.tls == "expired":
        start, end = now - datetime.timedelta(days=30), now - datetime.timedelta(days=2)
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name("gateway")).issuer_name(issuer.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(start).not_valid_after(end)
            .add_extension(x509.SubjectAlternativeName([alt_name]), critical=False)
            .sign(issuer_key, hashes.SHA256()))
    path = os.path.join(ARGS.outdir, "server.pem")
    with open(path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(path)
    return context


def read_request(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        block = sock.recv(4096)
        if not block:
            return data
        data += block
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        block = sock.recv(4096)
        if not block:
            break
        body += block
    return head + b"\r\n\r\n" + body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        if CONTEXT is not None:
            try:
                sock = CONTEXT.wrap_socket(sock, server_side=True)
            except (ssl.SSLError, OSError):
                return
        request = read_request(sock)
        with LOCK, open(os.path.join(ARGS.outdir, "requests.raw"), "ab") as f:
            f.write(request)
        if ARGS.silent:
            time.sleep(3600)
            return
        body = ARGS.reply.encode("latin-1" if ARGS.reply_latin1 else "utf-8")
        location = "Location: %s\r\n" % ARGS.location if ARGS.location else ""
        answer = ("HTTP/1.1 %d %s\r\n%sContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                  % (ARGS.status, ARGS.reason, location, len(body))).encode("latin-1") + body
        if ARGS.close_after is not None:
            answer = answer[:len(answer) - len(body) + ARGS.close_after]
        step = ARGS.chunk or len(answer)
        for at in range(0, len(answer), step):
            sock.sendall(answer[at:at + step])
            if ARGS.delay:
                time.sleep(ARGS.delay)
        try:
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def listen():
    if ARGS.host != "random":
        return Server((ARGS.host, ARGS.port), Handler)
    for _ in range(50):
        host = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(1, 254), random.randint(2, 254))
        try:
            server = Server((host, ARGS.port), Handler)
        except OSError:
            continue
        with open(os.path.join(ARGS.outdir, "host"), "w") as f:
            f.write(host)
        return server
    raise SystemExit("no free loopback address")


def never_accept():
    """Linux keeps one connection waiting on a backlog of 0; the SYN of every further one is dropped."""
    sock = socket.socket()
    sock.bind((ARGS.host, ARGS.port))
    sock.listen(0)
    waiting = socket.create_connection(sock.getsockname())
    print(sock.getsockname()[1], flush=True)
    time.sleep(3600)
    waiting.close()


if ARGS.unaccepted:
    never_accept()
    raise SystemExit(0)

try:
    SERVER = listen()
except (OSError, SystemExit):
    print(0, flush=True)
    raise SystemExit(1)
CONTEXT = make_certificate(SERVER.server_address[0]) if ARGS.tls else None
print(SERVER.server_address[1], flush=True)
SERVER.serve_forever()
