/*
 * Table-driven checks of ValueFormat. Each pattern is compiled, its error must be empty, and
 * formatting a QVariant with a default FormatLocale must give the expected text. The rows cover
 * Dutch grouping, half-away-from-zero rounding on decimal digits, quoted literals, date and
 * date-time patterns, values given as text, and the plain output of an empty pattern. Infinite and
 * NaN doubles must throw AppError, and VariableValue sums are compared with an integer reference.
 * badPatterns only checks that compile reports an error.
 */
#include "engine/ValueFormat.h"
#include "core/AppError.h"
#include "engine/VariableValue.h"

#include <QDateTime>
#include <QtTest>
#include <cmath>

using namespace zelvan::core;
using namespace zelvan::engine;

class ValueFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void exactAtEveryMagnitude_data();
    void exactAtEveryMagnitude();
    void notFiniteIsAFault_data();
    void notFiniteIsAFault();
    void totalsAreExact();
    void badPatterns_data();
    void badPatterns();
};

void ValueFormatTest::formats_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouping and decimals") << "#,##0.00" << QVariant(1234567.891) << "1.234.567,89";
    // 1.005 is stored slightly below 1.005 in binary, yet it gives 1,01 because rounding works on
    // the value's decimal digits.
    QTest::newRow("half away from zero") << "0.00" << QVariant(1.005) << "1,01";
    QTest::newRow("negative") << "€ #,##0.00" << QVariant(-1234.5) << "€ -1.234,50";
    // -0.04 rounds to zero and prints without a minus sign.
    QTest::newRow("negative rounds to zero") << "0.0" << QVariant(-0.04) << "0,0";
    QTest::newRow("optional decimals") << "#,##0.##" << QVariant(1.5) << "1,5";
    QTest::newRow("whole number, optional decimals") << "0.##" << QVariant(qlonglong(3)) << "3";
    QTest::newRow("quoted suffix") << "0'%'" << QVariant(9.0) << "9%";
    // Numeric text is trimmed and formatted like a number, so 12.25 rounds half away to 12,3; text
    // that does not parse, as in the next row, passes through unchanged.
    QTest::newRow("number in text") << "0.0" << QVariant(QStringLiteral(" 12.25 ")) << "12,3";
    QTest::newRow("not a number") << "0.0" << QVariant(QStringLiteral("n.v.t.")) << "n.v.t.";
    QTest::newRow("sqlite date-time text")
        << "dd-MM-yyyy HH:mm" << QVariant(QStringLiteral("2024-03-05 07:08:09")) << "05-03-2024 07:08";
    QTest::newRow("month and day names")
        << "dddd d MMMM yy" << QVariant(QDate(2024, 3, 5)) << "dinsdag 5 maart 24";
    QTest::newRow("odbc date-time") << "d-M-yyyy H:mm:ss"
                                    << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))
                                    << "2-1-2024 3:04:05";
    QTest::newRow("quoted letters") << "'week' dd" << QVariant(QDate(2024, 3, 5)) << "week 05";
    // February 30 is no valid date, so the text is returned as written.
    QTest::newRow("not a date") << "dd-MM-yyyy" << QVariant(QStringLiteral("2024-02-30")) << "2024-02-30";
    // An invalid QDate formats as empty text, the same as a null QVariant in the last row.
    QTest::newRow("invalid date is no value") << "dd-MM-yyyy" << QVariant(QDate()) << "";
    // Year -44 prints with its sign and padded to four digits, while yy takes the last two digits
    // without the sign.
    QTest::newRow("year before the era")
        << "d-M-yyyy / yy" << QVariant(QDate(-44, 3, 15)) << "15-3--0044 / 44";
    QTest::newRow("plain decimal") << "" << QVariant(2.5) << "2,5";
    // 0.1 + 0.2 holds 0.30000000000000004; read as 15 significant digits it is 0.3.
    QTest::newRow("plain sum with binary noise") << "" << QVariant(0.1 + 0.2) << "0,3";
    QTest::newRow("plain large double") << "" << QVariant(1e15) << "1000000000000000";
    // 2^53 + 1 has no exact double, so an integer must stay an integer all the way to the text.
    QTest::newRow("plain large integer") << "" << QVariant(qlonglong(9007199254740993)) << "9007199254740993";
    QTest::newRow("plain date") << "" << QVariant(QDate(2024, 1, 31)) << "31-01-2024";
    QTest::newRow("null") << "0.00" << QVariant() << "";
}

// Also run by exactAtEveryMagnitude; QFETCH reads from the data table of the test function that is
// running.
void ValueFormatTest::formats() {
    QFETCH(QString, pattern);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    const ValueFormat format = ValueFormat::compile(pattern);
    QVERIFY2(format.error().isEmpty(), qPrintable(format.error()));
    QCOMPARE(format.format(value, FormatLocale()), expected);
}

// The value is the exact decimal it stands for (an integer digit for digit, a double as the decimal of 15
// significant digits it holds, decimal text as written), rounded on its digits: no binary noise at any
// magnitude.
void ValueFormatTest::exactAtEveryMagnitude_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ten billion euro") << "€ #,##0.00" << QVariant(1e10) << "€ 10.000.000.000,00";
    QTest::newRow("10^12 as a double") << "#,##0" << QVariant(1e12) << "1.000.000.000.000";
    QTest::newRow("10^12 as an integer")
        << "#,##0" << QVariant(qlonglong(1000000000000)) << "1.000.000.000.000";
    QTest::newRow("nine decimals") << "0.000000000" << QVariant(1000.0) << "1000,000000000";
    QTest::newRow("2^53 + 1") << "#,##0" << QVariant(qlonglong(9007199254740993)) << "9.007.199.254.740.993";
    QTest::newRow("largest integer") << "#,##0" << QVariant(std::numeric_limits<qlonglong>::max())
                                     << "9.223.372.036.854.775.807";
    QTest::newRow("million-row total") << "#,##0.00" << QVariant(249999750000.0) << "249.999.750.000,00";
    // 12345678901234568 keeps 15 significant digits, 123456789012346, and the last two places
    // become zeros: 12.345.678.901.234.600.
    QTest::newRow("past 10^16 the pattern holds")
        << "€ #,##0.00" << QVariant(12345678901234568.0) << "€ 12.345.678.901.234.600,00";
    // 1214.5 * 1.21 is 1469.545 as a decimal; the double product rounds half away from zero to
    // 1469,55.
    QTest::newRow("arithmetic noise") << "0.00" << QVariant(1214.5 * 1.21) << "1469,55";
    QTest::newRow("money's largest value as text")
        << "#,##0.00" << QVariant(QStringLiteral("922337203685477.5807")) << "922.337.203.685.477,58";
    QTest::newRow("decimal text") << "0.0" << QVariant(QStringLiteral("-12.3400")) << "-12,3";
    QTest::newRow("2.675 rounds up") << "0.00" << QVariant(2.675) << "2,68";
    // 999999.995 rounds up, the carry runs through every nine, and grouping gains a group.
    QTest::newRow("carry through nines") << "#,##0.00" << QVariant(999999.995) << "1.000.000,00";
    QTest::newRow("half rounds away from zero") << "0" << QVariant(-0.5) << "-1";
    QTest::newRow("small") << "0.000000000" << QVariant(1e-7) << "0,000000100";
    // The value rounds to zero at two decimals and loses its minus sign.
    QTest::newRow("smaller than the last digit") << "0.00" << QVariant(-0.0000001) << "0,00";
    QTest::newRow("exponent text") << "#,##0" << QVariant(QStringLiteral("1.5e3")) << "1.500";
    // With only optional digits, a zero integer part still prints as 0.
    QTest::newRow("optional digits") << "#,###.##" << QVariant(0.1 + 0.2) << "0,3";
}

void ValueFormatTest::exactAtEveryMagnitude() {
    formats();
}

void ValueFormatTest::notFiniteIsAFault_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::newRow("a/0 with a pattern") << "#,##0.00" << std::numeric_limits<double>::infinity();
    QTest::newRow("-a/0 without a pattern") << "" << -std::numeric_limits<double>::infinity();
    QTest::newRow("0/0 with a pattern") << "0" << std::nan("");
    QTest::newRow("0/0 without a pattern") << "" << std::nan("");
}

void ValueFormatTest::notFiniteIsAFault() {
    QFETCH(QString, pattern);
    QFETCH(double, value);
    // Infinity and NaN throw whether or not the pattern is empty; they never produce text.
    QVERIFY_THROWS_EXCEPTION(AppError, ValueFormat::compile(pattern).format(value, FormatLocale()));
}

// A million amounts add up to the total of what they print as (a plain double sum drifts into the cents);
// whole numbers add up exactly past 2^53.
void ValueFormatTest::totalsAreExact() {
    // Two summing accumulators: amounts receives whole-cent doubles and counts receives large
    // integers that cancel in pairs.
    VariableValue amounts(Variable::Function::Sum), counts(Variable::Function::Sum);
    qlonglong exactCents = 0;
    quint64 state = 12345;
    for (int i = 0; i < 1000000; ++i) {
        // A fixed-seed 64-bit linear congruential step that wraps modulo 2^64, so every run sums
        // the same million amounts.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top 31 bits reduced modulo 10^8, which gives 0 to 99,999,999 cents.
        const auto cents = qlonglong(state >> 33) % 100000000; // up to 999 999.99
        exactCents += cents;
        amounts.add(double(cents) / 100);
        // Even i adds -(2^53 + 1) + 1 and odd i adds 2^53 + 2, so each pair adds 2 and 500000
        // pairs give 1000000. This only holds if the running sum keeps every unit past 2^53.
        counts.add(qlonglong(9007199254740993) * (i % 2 ? 1 : -1) + 1);
    }
    // exactCents is never negative, so division and remainder give euros and two-digit cents; e.g.
    // 12345 becomes "123,45".
    const QString expected = QString::number(exactCents / 100) + QStringLiteral(",") +
                             QString::number(exactCents % 100).rightJustified(2, u'0');
    QCOMPARE(ValueFormat::compile(QStringLiteral("0.00")).format(amounts.result(), FormatLocale()), expected);
    QCOMPARE(counts.result(), QVariant(qlonglong(1000000)));
}

void ValueFormatTest::badPatterns_data() {
    QTest::addColumn<QString>("pattern");
    QTest::newRow("two decimal marks") << "#.#.0";
    QTest::newRow("zero before hash") << "0#.00";
    // Ten decimals are rejected, while nine (the "nine decimals" row) are accepted.
    QTest::newRow("too many decimals") << "0.0000000000";
    QTest::newRow("unknown letter") << "dd-MM-jjjj";
    // Has neither digit placeholders nor date letters, only literal characters.
    QTest::newRow("no field") << "- / -";
    QTest::newRow("open quote") << "dd 'van";
}

void ValueFormatTest::badPatterns() {
    QFETCH(QString, pattern);
    QVERIFY(!ValueFormat::compile(pattern).error().isEmpty());
}

QTEST_GUILESS_MAIN(ValueFormatTest)
#include "ValueFormatTest.moc"
