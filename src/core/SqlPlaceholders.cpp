/*
 * Rewrites an SQL text for positional binding in one left-to-right pass: quoted strings, bracketed
 * or quoted names and comments are copied untouched, and each :name elsewhere becomes '?' with its
 * name recorded in order. For example "a=:Id OR b=:Id" gives "a=? OR b=?" with names Id, Id.
 */
#include "core/SqlPlaceholders.h"

namespace zelvan::core {

namespace {

bool startsName(QChar c) {
    return c.isLetter() || c == u'_';
}
bool inName(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

SqlPlaceholders SqlPlaceholders::scan(const QString& sql) {
    SqlPlaceholders result;
    QString& out = result.positionalSql;
    out.reserve(sql.size());
    qsizetype at = 0;
    const qsizetype size = sql.size();
    const auto copyUntil = [&](qsizetype end) {
        out += QStringView(sql).mid(at, end - at);
        at = end;
    };
    while (at < size) {
        const QChar c = sql[at];
        // An unclosed quote or bracket copies the rest of the text; a doubled quote inside a
        // string just ends one segment and starts the next, so the string's contents still stay
        // untouched.
        if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = sql.indexOf(close, at + 1);
            copyUntil(end < 0 ? size : end + 1);
        } else if (c == u'-' && at + 1 < size && sql[at + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', at);
            copyUntil(end < 0 ? size : end);
        } else if (c == u'/' && at + 1 < size && sql[at + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), at + 2);
            copyUntil(end < 0 ? size : end + 2);
        } else if (c == u':' && at + 1 < size && sql[at + 1] == u':') {
            // A double colon is copied as it is, so its second colon is never read as the start of
            // a placeholder.
            copyUntil(at + 2);
        } else if (c == u':' && at + 1 < size && startsName(sql[at + 1])) {
            qsizetype end = at + 1;
            while (end < size && inName(sql[end]))
                ++end;
            result.names << sql.mid(at + 1, end - at - 1);
            out += u'?';
            at = end;
        } else {
            out += c;
            ++at;
        }
    }
    return result;
}

} // namespace zelvan::core
