"""The SQL side of tds_server.py: T-SQL as the program writes it, run on a SQLite database.

The database's tables carry SQL Server type names as their declared types (see sqlite_ddl), so a result
column that names a table column has its SQL Server type; a computed column gets one from its values.
The few T-SQL forms that SQLite does not know are rewritten outside literals and comments; whatever SQLite
then refuses comes back as the SQL Server error a real server would most likely give.
"""

import datetime
import decimal
import re
import sqlite3

from tds_tokens import MAX, ServerError, SqlType, moment_text

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>--[^\n]*|/\*.*?\*/)
  | (?P<nstring>[Nn]'(?:[^']|'')*')
  | (?P<string>'(?:[^']|'')*')
  | (?P<name>\[[^\]]*\]|"[^"]*")
  | (?P<word>@{0,2}[A-Za-z_\#][\w$\#@]*)
  | (?P<number>\d+(?:\.\d*)?(?:[eE][-+]?\d+)?)
  | (?P<other>.)""", re.S | re.X)

RENAMED_FUNCTIONS = {"isnull": "ifnull", "len": "length"}
DATE_PARTS = {"second": 1, "minute": 60, "hour": 3600, "day": 86400}


def convert(_type, value, style):
    """CONVERT(char(19), moment, 120): the moment as yyyy-mm-dd hh:mi:ss, whatever form it is kept in."""
    if style != 120 or value is None:
        return value
    return datetime.datetime.fromisoformat(str(value)).strftime("%Y-%m-%d %H:%M:%S")


def dateadd(part, count, moment):
    """DATEADD(part, count, moment) for the parts in DATE_PARTS, on moments held as text."""
    if moment is None or count is None:
        return None
    start = datetime.datetime.fromisoformat(str(moment))
    return (start + datetime.timedelta(seconds=DATE_PARTS[part] * int(count))).strftime("%Y-%m-%d %H:%M:%S")
SESSION_OPTIONS = {"quoted_identifier", "ansi_nulls", "ansi_warnings", "ansi_padding", "arithabort",
                   "concat_null_yields_null", "textsize", "nocount", "dateformat", "language",
                   "implicit_transactions", "transaction", "lock_timeout", "xact_abort", "datefirst"}


def tokens(sql):
    return [(m.lastgroup, m.group()) for m in TOKEN.finditer(sql)]


def words(statement):
    return [text.lower() for kind, text in statement if kind == "word"]


def split_statements(sql):
    """Statements of a batch, split at semicolons outside literals, comments made blanks."""
    statements, current = [], []
    for kind, text in tokens(sql):
        if kind == "comment":
            kind, text = "space", " "
        if kind == "other" and text == ";":
            statements.append(current)
            current = []
        else:
            current.append((kind, text))
    statements.append(current)
    return [s for s in statements if any(kind != "space" for kind, _ in s)]


def translate(statement):
    """T-SQL forms SQLite does not know: N'…' literals, SELECT TOP n, ISNULL, LEN, BEGIN TRAN."""
    significant = [i for i, (kind, _) in enumerate(statement) if kind != "space"]
    following = dict(zip(significant, significant[1:]))
    out, limit, skipped, previous, before_previous = [], None, set(), "", ""
    for index, (kind, text) in enumerate(statement):
        if index in skipped:
            continue
        after = statement[following[index]][1] if index in following else ""
        lower = text.lower()
        if kind == "nstring":
            text = text[1:]
        elif kind == "word" and lower in RENAMED_FUNCTIONS and after == "(":
            text = RENAMED_FUNCTIONS[lower]
        elif kind == "word" and lower in DATE_PARTS and previous == "(" and before_previous == "dateadd":
            text = "'" + lower + "'"
        elif kind == "word" and lower in ("tran", "transaction") and previous in ("begin", "commit", "rollback"):
            text = ""
        elif kind == "word" and lower == "top":
            if limit is not None or previous not in ("select", "distinct") or not after.isdigit():
                raise ServerError(50000, "This test server translates only SELECT TOP n, once a statement")
            limit = after
            skipped.add(following[index])
            text = ""
        out.append(text)
        if kind != "space" and text:
            before_previous, previous = previous, text.lower()
    sql = "".join(out)
    return sql + " LIMIT " + limit if limit is not None else sql


def without_parameters(statement):
    return "".join("NULL" if kind == "word" and text.startswith("@") and not text.startswith("@@")
                   else text for kind, text in statement)


def sqlite_ddl(tsql):
    """A T-SQL table script for SQLite, keeping the SQL Server type names as declared types."""
    script = re.sub(r"^\s*GO\s*$", ";", tsql, flags=re.M | re.I)
    script = re.sub(r"\bint\s+identity\s*\(\s*\d+\s*,\s*\d+\s*\)\s+primary\s+key",
                    "integer primary key autoincrement", script, flags=re.I)
    return re.sub(r"\(\s*max\s*\)", "(-1)", script, flags=re.I)


# ---- types -------------------------------------------------------------------------------------------

SIMPLE_TYPES = {"int": SqlType("int", 4), "integer": SqlType("int", 4), "smallint": SqlType("int", 2),
                "tinyint": SqlType("int", 1), "bigint": SqlType("int", 8), "bit": SqlType("bit"),
                "real": SqlType("float"), "float": SqlType("float"), "double": SqlType("float"),
                "datetime": SqlType("datetime"), "smalldatetime": SqlType("datetime"),
                "datetime2": SqlType("datetime"), "date": SqlType("datetime"),
                "money": SqlType("money", 8), "smallmoney": SqlType("money", 4),
                "image": SqlType("image"), "text": SqlType("varchar", MAX), "ntext": SqlType("nvarchar", MAX)}


def declared_type(declaration):
    """The SqlType a declared column type stands for, or None when there is none."""
    match = re.match(r"\s*(\w+)\s*(?:\(\s*(-?\d+|max)\s*(?:,\s*(\d+)\s*)?\))?", declaration or "", re.I)
    if not match:
        return None
    name, first, second = match.group(1).lower(), match.group(2), match.group(3)
    if name in SIMPLE_TYPES:
        return SIMPLE_TYPES[name]
    size = MAX if first is None or first.lower() == "max" or int(first) < 0 else int(first)
    if name in ("varchar", "char"):
        return SqlType("varchar", 1 if first is None and name == "char" else size)
    if name in ("nvarchar", "nchar"):
        return SqlType("nvarchar", 1 if first is None and name == "nchar" else size)
    if name in ("varbinary", "binary"):
        return SqlType("varbinary", size)
    if name in ("decimal", "numeric"):
        return SqlType("decimal", 0, 18 if first is None else int(first), int(second or 0))
    return None


DATE_TIME_TEXT = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{1,3})?")


def inferred_type(values):
    """The type of a computed column, from its first value that is not NULL; text that is all date-times
    (getdate(), max() of a datetime column) is a datetime."""
    values = list(values)
    for value in values:
        if isinstance(value, bool) or isinstance(value, int):
            return SqlType("int", 4 if -2 ** 31 <= value < 2 ** 31 else 8)
        if isinstance(value, float):
            return SqlType("float")
        if isinstance(value, str) and all(v is None or (isinstance(v, str) and DATE_TIME_TEXT.fullmatch(v)) for v in values):
            return SqlType("datetime")
        if isinstance(value, str):
            return SqlType("nvarchar", 4000 if len(value) <= 4000 else MAX)
        if isinstance(value, bytes):
            return SqlType("varbinary", MAX)
    return SqlType("int", 4)


def parse_moment(value):
    if isinstance(value, str):
        text = value.strip().replace("T", " ")
        for form in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"):
            try:
                return datetime.datetime.strptime(text, form)
            except ValueError:
                pass
    raise ServerError(241, "Conversion failed when converting date and/or time from character string.")


def converted(sql_type, value):
    """A SQLite value as the Python value SqlType.value expects."""
    if value is None:
        return None
    name = sql_type.name
    try:
        if name in ("int", "bit"):
            number = int(decimal.Decimal(str(value)))
            return bool(number) if name == "bit" else number
        if name == "float":
            return float(value)
        if name in ("money", "decimal"):
            return decimal.Decimal(repr(value) if isinstance(value, float) else str(value))
    except (ValueError, decimal.InvalidOperation):
        raise ServerError(245, "Conversion failed when converting the varchar value '%s' to data type %s."
                          % (value, name))
    if name == "datetime":
        return parse_moment(value)
    if name in ("varchar", "nvarchar"):
        if isinstance(value, bytes):
            return value.decode("utf-8", errors="replace")
        return repr(value) if isinstance(value, float) else str(value)
    return value if isinstance(value, bytes) else str(value).encode("utf-8")


# ---- errors ------------------------------------------------------------------------------------------

ERRORS = [
    (r"no such table: (?:\w+\.)?(.+)", 208, 16, "Invalid object name '{0}'."),
    (r"no such column: (.+)", 207, 16, "Invalid column name '{0}'."),
    (r"table \S+ has no column named (.+)", 207, 16, "Invalid column name '{0}'."),
    (r"no such function: (.+)", 195, 15, "'{0}' is not a recognized built-in function name."),
    (r'near "(.*)": syntax error', 102, 15, "Incorrect syntax near '{0}'."),
    (r"incomplete input", 102, 15, "Incorrect syntax near the end of the statement."),
    (r"unrecognized token: \"?'", 105, 15, "Unclosed quotation mark after the character string."),
    (r"UNIQUE constraint failed: (\w+)\.(\w+)", 2627, 14,
     "Violation of PRIMARY KEY constraint 'PK_{0}'. Cannot insert duplicate key in object 'dbo.{0}'."),
    (r"NOT NULL constraint failed: (\w+)\.(\w+)", 515, 16,
     "Cannot insert the value NULL into column '{1}', table '{0}'; column does not allow nulls."),
    (r"(?:You did not supply a value for binding parameter|Incorrect number of bindings).*?(\w+)?\.?$",
     137, 15, 'Must declare the scalar variable "@{0}".'),
]


def server_error(error):
    """The SQL Server error for a SQLite one; an unknown one keeps SQLite's text under number 50000."""
    text = str(error)
    for pattern, number, severity, template in ERRORS:
        match = re.search(pattern, text)
        if match:
            return ServerError(number, template.format(*match.groups()), severity)
    return ServerError(50000, text, 16)


# ---- execution ---------------------------------------------------------------------------------------

class Result:
    """One statement's outcome: columns ((name, SqlType) pairs) and rows for a query, else a row count
    (None when the statement counts nothing)."""

    def __init__(self, columns=None, rows=(), count=None):
        self.columns, self.rows, self.count = columns, list(rows), count


class Session:
    """One client connection's view of the database."""

    def __init__(self, path, clock):
        self.connection = sqlite3.connect(path, isolation_level=None, timeout=30, check_same_thread=False)
        self.connection.create_function("getdate", 0, lambda: moment_text(clock(), always_milliseconds=True))
        # The few functions the delivery ledger's statements use. GETUTCDATE is the local clock here: the
        # tests compare moments the program itself writes.
        self.connection.create_function(
            "getutcdate", 0, lambda: moment_text(clock().astimezone(datetime.timezone.utc).replace(tzinfo=None),
                                                 always_milliseconds=True))
        self.connection.create_function("object_id", -1, self.object_id)
        self.connection.create_function("dateadd", 3, dateadd)
        # CONVERT(char(19), moment, 120): SQLite's char(19) makes the first argument a one-letter text.
        self.connection.create_function("convert", 3, convert)
        self.connection.execute("PRAGMA foreign_keys = ON")

    def execute(self, sql, parameters):
        """Runs every statement of the text; returns the results so far and the error that stopped it."""
        results = []
        try:
            for statement in split_statements(sql):
                results.append(self.run(statement, parameters))
        except ServerError as error:
            return results, error
        except (sqlite3.Error, ValueError, OverflowError) as error:
            return results, server_error(error)
        return results, None

    def object_id(self, name, *kind):
        table = name.split(".")[-1].strip("[]")
        found = self.connection.execute(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", (table,)).fetchone()
        return 1 if found else None

    def run(self, statement, parameters):
        first = words(statement)[:2]
        if [w.lower() for w in words(statement)] == ["if", "@@trancount", ">", "0", "rollback", "transaction"]:
            if self.connection.in_transaction:
                self.connection.execute("ROLLBACK")
            return Result()
        if first[:1] == ["use"] or (first[:1] == ["set"] and first[1:] and first[1] in SESSION_OPTIONS):
            return Result()
        translated = translate(statement)
        cursor = self.connection.execute(translated, parameters)
        if cursor.description is None:
            return Result(count=cursor.rowcount if cursor.rowcount >= 0 else None)
        rows = cursor.fetchall()
        names = [column[0] for column in cursor.description]
        declared = self.declared_types(statement, len(names))
        types = [declared[i] or inferred_type(row[i] for row in rows) for i in range(len(names))]
        rows = [tuple(converted(t, v) for t, v in zip(types, row)) for row in rows]
        return Result(list(zip(names, types)), rows, len(rows))

    def declared_types(self, statement, count):
        """The declared type of each result column that names a table column (None for the others),
        read from a view over the statement."""
        try:
            self.connection.execute("DROP VIEW IF EXISTS temp.zelvan_result")
            self.connection.execute("CREATE TEMP VIEW zelvan_result AS " + translate_for_view(statement))
            info = self.connection.execute("PRAGMA temp.table_info(zelvan_result)").fetchall()
            self.connection.execute("DROP VIEW temp.zelvan_result")
        except sqlite3.Error:
            return [None] * count
        types = [declared_type(column[2]) for column in info]
        return types if len(types) == count else [None] * count


def translate_for_view(statement):
    return translate(tokens(without_parameters(statement)))
