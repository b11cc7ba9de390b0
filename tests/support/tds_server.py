"""A SQL Server stand-in on loopback: TDS 7.x over a SQLite database.

It answers what FreeTDS sends: the pre-login (no encryption), the login (recorded as one JSON line in
OUTDIR/logins.jsonl), SQL batches, the RPCs sp_executesql, sp_prepare, sp_execute, sp_prepexec and
sp_unprepare, and sp_cursoropen for statements that need no cursor (Qt sends its SET QUOTED_IDENTIFIER
that way). Each statement runs on the database (tds_sql.py) and comes back as real tokens: column
metadata with the SQL Server types the tables declare, rows, counts, return values and errors with
number, state and class (tds_tokens.py). Transaction manager requests begin, commit and roll back. Every statement is recorded as one JSON line in
OUTDIR/statements.jsonl: request, sql, parameters, rowcount, error. An attention is acknowledged. Like
SQL Server's WAITFOR DELAY, a statement holding WAITFOR gets no answer; like its SHUTDOWN, a statement
holding SHUTDOWN ends the connection without one.

With --refuse the login is answered with SQL Server's "Login failed" error; with --stall nothing after
the login is ever answered.

Usage: tds_server.py --outdir DIR [--database FILE] [--schema T-SQL FILE]... [--refuse | --stall]
The database defaults to a new file in DIR; each schema script (CREATE TABLE … GO, as for SQL Server) is
run on it first. Prints the port, then serves until killed.
"""

import argparse
import datetime
import itertools
import json
import os
import socket
import struct
import threading

import tds_tokens as tds
from tds_sql import Session, sqlite_ddl
from tds_tokens import ServerError

PRELOGIN, LOGIN7, SQL_BATCH, RPC, ATTENTION, TRANSACTION_MANAGER = 0x12, 0x10, 0x01, 0x03, 0x06, 0x0E
REPLY = 0x04
TM_BEGIN, TM_COMMIT, TM_ROLLBACK = 5, 7, 8
PROCEDURES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
              5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch", 8: "sp_cursoroption",
              9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute",
              13: "sp_prepexec", 14: "sp_prepexecrpc", 15: "sp_unprepare"}
NO_CURSOR = ServerError(16954, "Executing SQL directly; no cursor.", 10)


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


def send_reply(conn, payload, packet_size=4096):
    """The reply in packets of at most the negotiated size, the last one marked end-of-message."""
    room = packet_size - 8
    pieces = [payload[i:i + room] for i in range(0, len(payload), room)] or [b""]
    for number, piece in enumerate(pieces, 1):
        last = number == len(pieces)
        conn.sendall(struct.pack(">BBHHBB", REPLY, 1 if last else 0, len(piece) + 8, 0, number % 256, 0) + piece)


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
        "packet_size": struct.unpack_from("<I", packet, 8)[0],
        "host": login_string(packet, 36),
        "user": login_string(packet, 40),
        "password": login_string(packet, 44, password=True),
        "app": login_string(packet, 48),
        "server": login_string(packet, 52),
        "database": login_string(packet, 68),
    }


def login_failed(version, user):
    return (tds.message(version, ServerError(18456, "Login failed for user '%s'." % user, 14))
            + tds.done(version, tds.ERROR))


class Connection:
    """One client: its protocol version and prepared statements, and the database session."""

    handles = itertools.count(1)

    def __init__(self, server, version):
        self.server, self.version = server, version
        self.session = Session(server.database, datetime.datetime.now)
        self.prepared = {}

    def body(self, payload):
        """A request's body, after the ALL_HEADERS that 7.2 and later put in front."""
        if self.version < tds.TDS72:
            return payload
        return payload[struct.unpack_from("<I", payload)[0]:]

    def batch(self, payload):
        sql = self.body(payload).decode("utf-16-le", errors="replace")
        results, error = self.run("batch", sql, {})
        out = b""
        for number, result in enumerate(results, 1):
            out += self.result_tokens(result, tds.DONE, more=number < len(results) or error is not None)
        if error is not None:
            return out + tds.message(self.version, error) + tds.done(self.version, tds.ERROR)
        return out or tds.done(self.version)

    def rpc(self, payload):
        reader = tds.Reader(self.body(payload))
        try:
            length = reader.unpack("<H")
            name = (PROCEDURES.get(reader.unpack("<H"), "") if length == 0xFFFF
                    else reader.take(2 * length).decode("utf-16-le").lower())
            reader.take(2)
            parameters = []
            while not reader.at_end() and reader.data[reader.offset] not in (0x80, 0xFF):
                parameters.append(tds.read_parameter(reader))
            return self.procedure(name, [value for _, value in parameters],
                                  [parameter_name for parameter_name, _ in parameters])
        except ServerError as error:
            self.server.record({"request": "rpc", "error": error_record(error)})
            return self.failed(error)

    def transaction(self, payload):
        """A transaction manager request (7.2 and later): begin, commit or roll back, optionally beginning
        the next one, as SQLite transactions; each change is told as SQL Server does, by ENVCHANGE."""
        reader = tds.Reader(self.body(payload))
        request = reader.unpack("<H")
        descriptor = struct.pack("<Q", 1)
        if request == TM_BEGIN:
            statements, changes = ["BEGIN"], [tds.env_change(8, b"\x08" + descriptor, b"\x00")]
        elif request in (TM_COMMIT, TM_ROLLBACK):
            reader.b_varchar()
            begin_next = reader.unpack("<B") & 0x01
            statements = ["COMMIT" if request == TM_COMMIT else "ROLLBACK"] + (["BEGIN"] if begin_next else [])
            changes = [tds.env_change(9 if request == TM_COMMIT else 10, b"\x00", b"\x08" + descriptor)]
            if begin_next:
                changes.append(tds.env_change(8, b"\x08" + descriptor, b"\x00"))
        else:
            raise ServerError(50000, "This test server runs no transaction manager request %d." % request)
        for statement in statements:
            results, error = self.run("transaction", statement, {})
            if error is not None:
                raise error
        return b"".join(changes) + tds.done(self.version)

    def procedure(self, name, values, names):
        if name == "sp_executesql":
            return self.execute(name, values[0], values[1], values[2:], names[2:])
        if name == "sp_prepexec":
            handle = self.prepare(values[2], values[1])
            return self.execute(name, values[2], values[1], values[3:], names[3:], handle)
        if name == "sp_prepare":
            handle = self.prepare(values[2], values[1])
            return tds.return_value(self.version, handle) + self.procedure_end()
        if name == "sp_execute":
            if values[0] not in self.prepared:
                raise ServerError(8179, "Could not find prepared statement with handle %s." % values[0])
            sql, declarations = self.prepared[values[0]]
            return self.execute(name, sql, declarations, values[1:], names[1:])
        if name == "sp_unprepare":
            self.prepared.pop(values[0], None)
            return self.procedure_end()
        if name == "sp_cursoropen":
            return self.cursor_open(values, names)
        raise ServerError(2812, "Could not find stored procedure '%s'." % (name or "?"))

    def prepare(self, sql, declarations):
        handle = next(Connection.handles)
        self.prepared[handle] = (sql, declarations)
        return handle

    def cursor_open(self, values, names):
        """Only what needs no cursor: such a statement runs directly, as SQL Server does with it."""
        sql = values[1]
        if sql.lstrip().split(None, 1)[0].lower() in ("select", "with"):
            raise ServerError(16937, "A server cursor is not allowed on this test server; "
                              "open the statement forward-only.")
        body = self.execute("sp_cursoropen", sql, values[5] if len(values) > 5 else None, values[6:],
                            names[6:], cursor=True)
        return tds.message(self.version, NO_CURSOR, info=True) + body

    def execute(self, request, sql, declarations, values, names, handle=None, cursor=False):
        parameters = bind(declarations, values, names)
        results, error = self.run(request, sql, parameters)
        out = b"".join(self.result_tokens(result, tds.DONEINPROC, more=True) for result in results)
        if error is not None:
            return out + self.failed(error)
        if handle is not None or cursor:
            out += tds.return_value(self.version, 0 if cursor else handle)
        return out + self.procedure_end()

    def run(self, request, sql, parameters):
        results, error = self.session.execute(sql, parameters)
        self.server.record({"request": request, "sql": sql, "parameters": parameters,
                            "rowcount": results[-1].count if results else None,
                            "error": error_record(error) if error else None})
        return results, error

    def result_tokens(self, result, code, more):
        status = tds.MORE if more else 0
        out = b""
        if result.columns is not None:
            types = [sql_type for _, sql_type in result.columns]
            out += tds.colmetadata(result.columns, self.version)
            out += b"".join(tds.row(types, row, self.version) for row in result.rows)
        if result.count is not None:
            status |= tds.COUNT
        return out + tds.done(self.version, status, result.count or 0, code)

    def procedure_end(self):
        return tds.return_status(0) + tds.done(self.version, 0, 0, tds.DONEPROC)

    def failed(self, error):
        return tds.message(self.version, error) + tds.done(self.version, tds.ERROR, 0, tds.DONEPROC)


def bind(declarations, values, names):
    """Parameter values by name, for SQLite's @name markers: named as sent, else as declared
    ("@P1 INT,@P2 VARCHAR(10)")."""
    declared = [part.split()[0].lstrip("@") for part in split_declarations(declarations or "")]
    if len(values) > len(declared) and not all(names):
        raise ServerError(8144, "Procedure or function has too many arguments specified.", 16)
    return {(name.lstrip("@") if name else declared[i]): value
            for i, (name, value) in enumerate(zip(names, values))}


def split_declarations(text):
    """"@P1 INT,@P2 DECIMAL(10,2)" into its declarations (commas inside parentheses stay)."""
    parts, depth, current = [], 0, ""
    for char in text:
        depth += {"(": 1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += char
    parts.append(current)
    return [part.strip() for part in parts if part.strip()]


def error_record(error):
    return {"number": error.number, "state": error.state, "class": error.severity, "message": error.text}


class Server:
    def __init__(self, args):
        self.outdir, self.refuse, self.stall = args.outdir, args.refuse, args.stall
        self.database = args.database or os.path.join(args.outdir, "tds.db")
        self.lock = threading.Lock()
        session = Session(self.database, datetime.datetime.now)
        for script in args.schema:
            with open(script, encoding="utf-8") as source:
                session.connection.executescript(sqlite_ddl(source.read()))
        session.connection.close()

    def record(self, entry):
        self.write("statements.jsonl", entry)

    def write(self, name, entry):
        line = json.dumps(entry, default=json_value, ensure_ascii=False) + "\n"
        with self.lock, open(os.path.join(self.outdir, name), "a", encoding="utf-8") as out:
            out.write(line)

    def serve(self, conn):
        version, packet_size, client = 0x74000004, 4096, None
        with conn:
            while True:
                message = read_message(conn)
                if message is None:
                    return
                kind, payload = message
                if kind == PRELOGIN:
                    reply = prelogin_reply()
                elif kind == LOGIN7:
                    login = parse_login(payload)
                    version = int(login["tds_version"], 16)
                    packet_size = min(max(login["packet_size"], 512), 32767)
                    self.write("logins.jsonl", login)
                    if self.refuse:
                        reply = login_failed(version, login["user"])
                    else:
                        client = Connection(self, version)
                        reply = tds.login_ack(version, login["database"])
                elif self.stall or "WAITFOR".encode("utf-16-le") in payload:
                    continue
                elif "SHUTDOWN".encode("utf-16-le") in payload:
                    return
                elif kind == ATTENTION:
                    reply = tds.done(version, tds.ATTENTION_ACK)
                elif kind == SQL_BATCH and client:
                    reply = client.batch(payload)
                elif kind == RPC and client:
                    reply = client.rpc(payload)
                elif kind == TRANSACTION_MANAGER and client:
                    try:
                        reply = client.transaction(payload)
                    except ServerError as error:
                        reply = tds.message(version, error) + tds.done(version, tds.ERROR)
                else:
                    reply = (tds.message(version, ServerError(50000, "This test server does not answer "
                                                              "request type 0x%02X." % kind))
                             + tds.done(version, tds.ERROR))
                send_reply(conn, reply, packet_size)


def json_value(value):
    return value.hex() if isinstance(value, bytes) else str(value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--database")
    parser.add_argument("--schema", action="append", default=[])
    parser.add_argument("--refuse", action="store_true")
    parser.add_argument("--stall", action="store_true")
    server = Server(parser.parse_args())
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=server.serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
