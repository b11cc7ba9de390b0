"""TDS 7.x token encoding and RPC parameter decoding for tds_server.py.

Column types are SqlType values; a value goes on the wire by its column's type. Encodings follow the
protocol version the login acknowledged: from 7.2 UserType and DONE counts grow, (max) types travel as
PLP, and error line numbers take four bytes.
"""

import datetime
import decimal
import struct

# SQL_Latin1_General_CP1_CI_AS: Windows-1252, the code page of every varchar column and parameter.
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
CODE_PAGE = "cp1252"
TDS72 = 0x72000000
TDS73B = 0x730B0003
MAX = -1
DATETIME_EPOCH = datetime.datetime(1900, 1, 1)
DATE_EPOCH = datetime.date(1, 1, 1)


class ServerError(Exception):
    """An error as SQL Server reports it: number, state, class (severity) and text."""

    def __init__(self, number, text, severity=16, state=1):
        super().__init__(text)
        self.number, self.text, self.severity, self.state = number, text, severity, state


def ucs2(text):
    return text.encode("utf-16-le")


def units(text):
    return len(ucs2(text)) // 2


def b_varchar(text):
    return bytes([units(text)]) + ucs2(text)


def us_varchar(text):
    return struct.pack("<H", units(text)) + ucs2(text)


def cp1252(text):
    return text.encode(CODE_PAGE, errors="replace")


class SqlType:
    """A SQL Server column type: name is int, bit, float, varchar, nvarchar, datetime, money, decimal,
    varbinary or image; size is bytes for int and money, characters for the text types (MAX for (max)),
    precision and scale for decimal."""

    def __init__(self, name, size=0, precision=0, scale=0):
        self.name, self.size, self.precision, self.scale = name, size, precision, scale

    def __repr__(self):
        return "SqlType(%s, %s, %s, %s)" % (self.name, self.size, self.precision, self.scale)

    def long_form(self, version):
        """Before 7.2 a (max) type is described as TEXT, NTEXT or IMAGE."""
        return self.name == "image" or (self.size == MAX and version < TDS72)

    def type_info(self, version):
        name = self.name
        if name == "int":
            return bytes([0x26, self.size])
        if name == "bit":
            return b"\x68\x01"
        if name == "float":
            return b"\x6D\x08"
        if name == "datetime":
            return b"\x6F\x08"
        if name == "money":
            return bytes([0x6E, self.size])
        if name == "decimal":
            return bytes([0x6A, decimal_size(self.precision), self.precision, self.scale])
        if self.long_form(version):
            code = {"varchar": 0x23, "nvarchar": 0x63, "varbinary": 0x22, "image": 0x22}[name]
            info = bytes([code]) + struct.pack("<I", 0x7FFFFFFF)
            if name in ("varchar", "nvarchar"):
                info += COLLATION
            table = ucs2("t")
            parts = b"\x01" if version >= TDS72 else b""
            return info + parts + struct.pack("<H", len(table) // 2) + table
        width = 0xFFFF if self.size == MAX else self.size * (2 if name == "nvarchar" else 1)
        if name == "varchar":
            return b"\xA7" + struct.pack("<H", width) + COLLATION
        if name == "nvarchar":
            return b"\xE7" + struct.pack("<H", width) + COLLATION
        if name == "varbinary":
            return b"\xA5" + struct.pack("<H", width)
        raise ValueError("no TDS type for %r" % self)

    def value(self, value, version):
        """The value as it follows TYPE_INFO in a ROW or RETURNVALUE; None is NULL."""
        name = self.name
        if name in ("varchar", "nvarchar", "varbinary", "image"):
            data = None if value is None else self.bytes_of(value)
            if self.long_form(version):
                if data is None:
                    return b"\x00"
                return b"\x10" + b"\x00" * 16 + b"\x00" * 8 + struct.pack("<I", len(data)) + data
            if self.size == MAX:
                if data is None:
                    return b"\xFF" * 8
                chunk = struct.pack("<I", len(data)) + data if data else b""
                return struct.pack("<Q", len(data)) + chunk + b"\x00\x00\x00\x00"
            if data is None:
                return b"\xFF\xFF"
            return struct.pack("<H", len(data)) + data
        if value is None:
            return b"\x00"
        if name == "int":
            return bytes([self.size]) + int(value).to_bytes(self.size, "little", signed=True)
        if name == "bit":
            return b"\x01" + bytes([1 if value else 0])
        if name == "float":
            return b"\x08" + struct.pack("<d", float(value))
        if name == "datetime":
            return b"\x08" + datetime_bytes(value)
        if name == "money":
            scaled = int(round_half_up(value, 4) * 10000)
            if self.size == 4:
                return b"\x04" + struct.pack("<i", scaled)
            return b"\x08" + struct.pack("<iI", scaled >> 32, scaled & 0xFFFFFFFF)
        if name == "decimal":
            scaled = int(round_half_up(value, self.scale).scaleb(self.scale))
            size = decimal_size(self.precision)
            return bytes([size, 1 if scaled >= 0 else 0]) + abs(scaled).to_bytes(size - 1, "little")
        raise ValueError("no TDS value for %r" % self)

    def bytes_of(self, value):
        if self.name == "varchar":
            return cp1252(value)
        if self.name == "nvarchar":
            return ucs2(value)
        return bytes(value)


def decimal_size(precision):
    return 5 if precision <= 9 else 9 if precision <= 19 else 13 if precision <= 28 else 17


def round_half_up(value, places):
    return decimal.Decimal(value).quantize(decimal.Decimal(1).scaleb(-places), rounding=decimal.ROUND_HALF_UP)


def datetime_bytes(moment):
    """datetime: days since 1900-01-01 and ticks of 1/300 s; a time that rounds up to midnight is carried
    into the next day, as SQL Server does."""
    midnight = moment.replace(hour=0, minute=0, second=0, microsecond=0)
    milliseconds = round((moment - midnight) / datetime.timedelta(milliseconds=1))
    ticks = round(milliseconds * 0.3)
    days = (midnight - DATETIME_EPOCH).days
    if ticks >= 300 * 86400:
        days, ticks = days + 1, 0
    return struct.pack("<iI", days, ticks)


def token(code, body):
    return struct.pack("<BH", code, len(body)) + body


def colmetadata(columns, version):
    """columns: (name, SqlType) pairs."""
    out = b"\x81" + struct.pack("<H", len(columns))
    for name, sql_type in columns:
        out += struct.pack("<I" if version >= TDS72 else "<H", 0) + struct.pack("<H", 0x0001 | 0x0008)
        out += sql_type.type_info(version) + b_varchar(name)
    return out


def row(types, values, version):
    """ROW, or NBCROW when a value is NULL and the version has it."""
    if version >= TDS73B and any(v is None for v in values):
        bitmap = bytearray((len(values) + 7) // 8)
        out = b""
        for i, (sql_type, v) in enumerate(zip(types, values)):
            if v is None:
                bitmap[i // 8] |= 1 << (i % 8)
            else:
                out += sql_type.value(v, version)
        return b"\xD2" + bytes(bitmap) + out
    return b"\xD1" + b"".join(t.value(v, version) for t, v in zip(types, values))


DONE, DONEPROC, DONEINPROC = 0xFD, 0xFE, 0xFF
MORE, ERROR, COUNT, ATTENTION_ACK = 0x01, 0x02, 0x10, 0x20


def done(version, status=0, count=0, code=DONE):
    return struct.pack("<BHH", code, status, 0) + struct.pack("<Q" if version >= TDS72 else "<I", count)


def message(version, error, info=False):
    body = (struct.pack("<iBB", error.number, error.state, error.severity) + us_varchar(error.text)
            + b_varchar("ZELVANTEST") + b_varchar(""))
    body += struct.pack("<I" if version >= TDS72 else "<H", 1)
    return token(0xAB if info else 0xAA, body)


def return_value(version, value, sql_type=SqlType("int", 4)):
    return (b"\xAC" + struct.pack("<H", 0) + b_varchar("") + b"\x01"
            + struct.pack("<I" if version >= TDS72 else "<H", 0) + struct.pack("<H", 0x0001)
            + sql_type.type_info(version) + sql_type.value(value, version))


def return_status(status=0):
    return b"\x79" + struct.pack("<i", status)


def env_change(kind, new, old=b""):
    return token(0xE3, bytes([kind]) + new + old)


def login_ack(version, database):
    name = "Microsoft SQL Server"
    ack = struct.pack(">BI", 1, version) + b_varchar(name) + bytes([15, 0, 0x07, 0xD0])
    env = env_change(1, b_varchar(database), b"\x00") if database else b""
    if version >= 0x71000000:
        env += env_change(7, bytes([len(COLLATION)]) + COLLATION, b"\x00")
    return env + token(0xAD, ack) + done(version)


# ---- RPC parameters ----------------------------------------------------------------------------------

class Reader:
    def __init__(self, data, offset=0):
        self.data, self.offset = data, offset

    def at_end(self):
        return self.offset >= len(self.data)

    def take(self, size):
        if self.offset + size > len(self.data):
            raise ServerError(8009, "The incoming tabular data stream (TDS) remote procedure call (RPC) "
                              "protocol stream is incorrect.", 16)
        chunk = self.data[self.offset:self.offset + size]
        self.offset += size
        return chunk

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def b_varchar(self):
        return self.take(2 * self.unpack("<B")).decode("utf-16-le")


FIXED = {0x30: ("<B", int), 0x32: ("<B", int), 0x34: ("<h", int), 0x38: ("<i", int), 0x7F: ("<q", int),
         0x3B: ("<f", float), 0x3E: ("<d", float)}
BYTELEN = {0x26: "int", 0x68: "bit", 0x6D: "float", 0x6E: "money", 0x6F: "datetime", 0x24: "guid"}


def read_parameter(reader):
    """One RPC parameter: (name, value); text and dates come as str, numbers as int or float, binaries as
    bytes, NULL as None."""
    name = reader.b_varchar()
    reader.take(1)  # status: by reference or not, nothing the server needs
    code = reader.unpack("<B")
    if code in FIXED:
        fmt, kind = FIXED[code]
        return name, kind(reader.unpack(fmt))
    if code in BYTELEN:
        reader.take(1)
        return name, byte_length_value(BYTELEN[code], reader.take(reader.unpack("<B")))
    if code in (0x6A, 0x6C):
        reader.take(1)
        reader.take(1)
        scale = reader.unpack("<B")
        data = reader.take(reader.unpack("<B"))
        if not data:
            return name, None
        magnitude = int.from_bytes(data[1:], "little")
        return name, float(decimal.Decimal(magnitude if data[0] else -magnitude).scaleb(-scale))
    if code == 0x28:
        data = reader.take(reader.unpack("<B"))
        return name, (date_text(int.from_bytes(data, "little")) if data else None)
    if code in (0x29, 0x2A, 0x2B):
        scale = reader.unpack("<B")
        data = reader.take(reader.unpack("<B"))
        return name, (time_value(code, scale, data) if data else None)
    if code in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
        width = reader.unpack("<H")
        if code not in (0xA5, 0xAD):
            reader.take(5)
        data = read_plp(reader) if width == 0xFFFF else read_short(reader)
        return name, text_value(code, data)
    if code in (0x23, 0x63, 0x22):
        reader.take(4)
        if code != 0x22:
            reader.take(5)
        length = reader.unpack("<I")
        data = None if length == 0xFFFFFFFF else reader.take(length)
        return name, text_value(code, data)
    raise ServerError(8016, "The incoming tabular data stream (TDS) remote procedure call (RPC) protocol "
                      "stream is incorrect. Parameter %s: data type 0x%02X is unknown." % (name, code), 16)


def read_short(reader):
    length = reader.unpack("<H")
    return None if length == 0xFFFF else reader.take(length)


def read_plp(reader):
    total = reader.unpack("<Q")
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    data = b""
    while True:
        length = reader.unpack("<I")
        if length == 0:
            return data
        data += reader.take(length)


def text_value(code, data):
    if data is None:
        return None
    if code in (0xE7, 0xEF, 0x63):
        return data.decode("utf-16-le")
    if code in (0xA5, 0xAD, 0x22):
        return bytes(data)
    return data.decode(CODE_PAGE, errors="replace")


def byte_length_value(kind, data):
    if not data:
        return None
    if kind in ("int", "bit"):
        return int.from_bytes(data, "little", signed=True)
    if kind == "float":
        return struct.unpack("<d" if len(data) == 8 else "<f", data)[0]
    if kind == "money":
        scaled = struct.unpack("<i", data)[0] if len(data) == 4 else (
            (struct.unpack("<i", data[:4])[0] << 32) | struct.unpack("<I", data[4:])[0])
        return float(decimal.Decimal(scaled).scaleb(-4))
    if kind == "datetime":
        if len(data) == 4:
            days, minutes = struct.unpack("<HH", data)
            return moment_text(DATETIME_EPOCH + datetime.timedelta(days=days, minutes=minutes))
        days, ticks = struct.unpack("<iI", data)
        return moment_text(DATETIME_EPOCH + datetime.timedelta(days=days, milliseconds=round(ticks / 0.3)))
    return data.hex()


def date_text(days):
    return (DATE_EPOCH + datetime.timedelta(days=days)).isoformat()


def time_value(code, scale, data):
    size = {0x29: len(data), 0x2A: len(data) - 3, 0x2B: len(data) - 5}[code]
    units_since_midnight = int.from_bytes(data[:size], "little")
    since_midnight = datetime.timedelta(microseconds=units_since_midnight * 10 ** (6 - scale)
                                        if scale <= 6 else units_since_midnight // 10 ** (scale - 6))
    if code == 0x29:
        return str((datetime.datetime.min + since_midnight).time())
    day = DATE_EPOCH + datetime.timedelta(days=int.from_bytes(data[size:size + 3], "little"))
    return moment_text(datetime.datetime.combine(day, datetime.time()) + since_midnight)


def moment_text(moment, always_milliseconds=False):
    """The one form date-times are kept in: sortable text, milliseconds only when there are any."""
    text = moment.strftime("%Y-%m-%d %H:%M:%S")
    milliseconds = moment.microsecond // 1000
    return text + (".%03d" % milliseconds if milliseconds or always_milliseconds else "")
