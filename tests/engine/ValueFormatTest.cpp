#include "engine/ValueFormat.h"

#include <QDateTime>
#include <QtTest>

using namespace zelvan::engine;

class ValueFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void badPatterns_data();
    void badPatterns();
};

void ValueFormatTest::formats_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouping and decimals") << "#,##0.00" << QVariant(1234567.891) << "1.234.567,89";
    QTest::newRow("half away from zero") << "0.00" << QVariant(1.005) << "1,01";
    QTest::newRow("negative") << "€ #,##0.00" << QVariant(-1234.5) << "€ -1.234,50";
    QTest::newRow("negative rounds to zero") << "0.0" << QVariant(-0.04) << "0,0";
    QTest::newRow("optional decimals") << "#,##0.##" << QVariant(1.5) << "1,5";
    QTest::newRow("whole number, optional decimals") << "0.##" << QVariant(qlonglong(3)) << "3";
    QTest::newRow("quoted suffix") << "0'%'" << QVariant(9.0) << "9%";
    QTest::newRow("number in text") << "0.0" << QVariant(QStringLiteral(" 12.25 ")) << "12,3";
    QTest::newRow("not a number") << "0.0" << QVariant(QStringLiteral("n.v.t.")) << "n.v.t.";
    QTest::newRow("huge") << "#,##0.00" << QVariant(1e300) << QString::number(1e300, 'f', 2);
    QTest::newRow("sqlite date-time text")
        << "dd-MM-yyyy HH:mm" << QVariant(QStringLiteral("2024-03-05 07:08:09")) << "05-03-2024 07:08";
    QTest::newRow("month and day names")
        << "dddd d MMMM yy" << QVariant(QDate(2024, 3, 5)) << "dinsdag 5 maart 24";
    QTest::newRow("odbc date-time") << "d-M-yyyy H:mm:ss"
                                    << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))
                                    << "2-1-2024 3:04:05";
    QTest::newRow("quoted letters") << "'week' dd" << QVariant(QDate(2024, 3, 5)) << "week 05";
    QTest::newRow("not a date") << "dd-MM-yyyy" << QVariant(QStringLiteral("2024-02-30")) << "2024-02-30";
    QTest::newRow("plain decimal") << "" << QVariant(2.5) << "2,5";
    QTest::newRow("plain date") << "" << QVariant(QDate(2024, 1, 31)) << "31-01-2024";
    QTest::newRow("null") << "0.00" << QVariant() << "";
}

void ValueFormatTest::formats() {
    QFETCH(QString, pattern);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    const ValueFormat format = ValueFormat::compile(pattern);
    QVERIFY2(format.error().isEmpty(), qPrintable(format.error()));
    QCOMPARE(format.format(value, FormatLocale()), expected);
}

void ValueFormatTest::badPatterns_data() {
    QTest::addColumn<QString>("pattern");
    QTest::newRow("two decimal marks") << "#.#.0";
    QTest::newRow("zero before hash") << "0#.00";
    QTest::newRow("too many decimals") << "0.0000000000";
    QTest::newRow("unknown letter") << "dd-MM-jjjj";
    QTest::newRow("no field") << "- / -";
    QTest::newRow("open quote") << "dd 'van";
}

void ValueFormatTest::badPatterns() {
    QFETCH(QString, pattern);
    QVERIFY(!ValueFormat::compile(pattern).error().isEmpty());
}

QTEST_GUILESS_MAIN(ValueFormatTest)
#include "ValueFormatTest.moc"
