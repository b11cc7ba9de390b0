"""A SQL Server stand-in on loopback that speaks just enough TDS 7 for a client to log in.

It answers the pre-login (no encryption), records every login packet's TDS version, user, password,
database and server name as one JSON line in OUTDIR/logins.jsonl, and accepts the login. Every request
after the login is answered with an empty success, so a client's own set-up statements pass, except a
statement holding WAITFOR: like SQL Server's WAITFOR DELAY it gets no answer. With --refuse the login is
answered with SQL Server's "Login failed" error instead; with --stall nothing after the login is ever
answered.

Usage: tds_server.py --outdir DIR [--refuse | --stall]; prints the port, then serves until killed.
"""

import argparse
import json
import os
import socket
import struct
import threading

PRELOGIN, LOGIN7, SQL_BATCH, RPC, ATTENTION = 0x12, 0x10, 0x01, 0x03, 0x06
REPLY = 0x04


def read_message(conn):
    """One TDS message (its packets joined up to end-of-message): (type, payload), or None at EOF."""
    payload = b""
    while True:
        header = read_exact(conn, 8)
        if header is None:
            return None
        kind, status, length = struct.unpack(">BBH", header[:4])
        body = read_exact(conn, length - 8)
        if body is None:
            return None
        payload += body
        if status & 0x01:
            return kind, payload


def read_exact(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def send_reply(conn, payload):
    conn.sendall(struct.pack(">BBHHBB", REPLY, 0x01, len(payload) + 8, 0, 1, 0) + payload)


def prelogin_reply():
    options = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])),  # version 15.0.2000
               (0x01, b"\x02"),  # encryption not supported
               (0x02, b"\x00"), (0x03, b""), (0x04, b"\x00")]
    offset = 5 * len(options) + 1
    header, data = b"", b""
    for token, value in options:
        header += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return header + b"\xff" + data


def login_string(packet, field, password=False):
    offset, chars = struct.unpack_from("<HH", packet, field)
    raw = bytearray(packet[offset:offset + 2 * chars])
    if password:
        for i, b in enumerate(raw):
            b ^= 0xA5
            raw[i] = ((b << 4) & 0xF0) | (b >> 4)
    return raw.decode("utf-16-le", errors="replace")


def parse_login(packet):
    return {
        "tds_version": "%08x" % struct.unpack_from(">I", packet[4:8][::-1])[0],
        "host": login_string(packet, 36),
        "user": login_string(packet, 40),
        "password": login_string(packet, 44, password=True),
        "app": login_string(packet, 48),
        "server": login_string(packet, 52),
        "database": login_string(packet, 68),
    }


def ucs2(text):
    return text.encode("utf-16-le")


def done(version, status=0):
    rowcount = "<Q" if version >= 0x72000000 else "<I"
    return struct.pack("<BHH", 0xFD, status, 0) + struct.pack(rowcount, 0)


def login_ack(version, database):
    name = "Microsoft SQL Server"
    ack = struct.pack(">BI", 1, version) + bytes([len(name)]) + ucs2(name) + bytes([15, 0, 0x07, 0xD0])
    env = b""
    if database:
        value = bytes([1]) + bytes([len(database)]) + ucs2(database) + b"\x00"
        env = struct.pack("<BH", 0xE3, len(value)) + value
    return env + struct.pack("<BH", 0xAD, len(ack)) + ack + done(version)


def login_failed(version, user):
    text = ucs2("Login failed for user '%s'." % user)
    server, proc = ucs2("fake"), b""
    body = (struct.pack("<iBB", 18456, 1, 14) + struct.pack("<H", len(text) // 2) + text
            + bytes([len(server) // 2]) + server + bytes([len(proc)]) + proc)
    body += struct.pack("<I" if version >= 0x72000000 else "<H", 1)
    return struct.pack("<BH", 0xAA, len(body)) + body + done(version, status=0x02)


def serve(conn, outdir, refuse, stall, lock):
    version = 0x74000004
    with conn:
        while True:
            message = read_message(conn)
            if message is None:
                return
            kind, payload = message
            if kind == PRELOGIN:
                send_reply(conn, prelogin_reply())
            elif kind == LOGIN7:
                login = parse_login(payload)
                version = int(login["tds_version"], 16)
                with lock, open(os.path.join(outdir, "logins.jsonl"), "a", encoding="utf-8") as out:
                    out.write(json.dumps(login) + "\n")
                if refuse:
                    send_reply(conn, login_failed(version, login["user"]))
                else:
                    send_reply(conn, login_ack(version, login["database"]))
            elif stall or "WAITFOR".encode("utf-16-le") in payload:
                continue
            elif kind == ATTENTION:
                send_reply(conn, done(version, status=0x20))
            else:
                send_reply(conn, done(version))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--refuse", action="store_true")
    parser.add_argument("--stall", action="store_true")
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, args.outdir, args.refuse, args.stall, lock),
                         daemon=True).start()


if __name__ == "__main__":
    main()
