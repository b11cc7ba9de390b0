#pragma once

// The model of a report layout: what the file says, already checked and in points. The loader builds it,
// the report run reads it and never changes it.

#include "engine/ValueFormat.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace zelvan::engine {

class ScriptHost;

struct LayoutFault {
    int line = 0;
    int column = 0;
    QString message;

    // Every fault on its own line as "FILE:LINE:COLUMN: message", the form editors jump to.
    static QString lines(const QString& file, const std::vector<LayoutFault>& faults) {
        QStringList lines;
        for (const LayoutFault& fault : faults)
            lines << QStringLiteral("%1:%2:%3: %4")
                         .arg(file)
                         .arg(fault.line)
                         .arg(fault.column)
                         .arg(fault.message);
        return lines.join(u'\n');
    }
};

// A value the layout names: a column, a variable, a parameter, a page or row number, or a script.
struct Expression {
    enum class Kind { None, Column, Variable, Parameter, PageNumber, PageCount, RowNumber, Now, Script };
    Kind kind = Kind::None;
    int dataset = -1; // Column: the dataset; Parameter: the dataset that declares it
    int index = -1;   // Column: the slot in the dataset's columns; Variable, Parameter, Script: its index
    QString source;
    bool isSet() const { return kind != Kind::None; }
};

struct TextLook {
    QString font = QStringLiteral("Arial");
    double size = 9;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    QColor background; // invalid: none
    Qt::Alignment align = Qt::AlignLeft;
};

// What a <when> changes while its test holds.
struct StyleChange {
    std::optional<QColor> color, background, fill;
    std::optional<bool> bold, italic;
};

struct Condition {
    enum class Op { Truth, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
    Expression left; // Truth: a script whose result counts
    Op op = Op::Truth;
    QVariant right; // double or QString
    StyleChange change;
};

struct TemplatePart {
    QString literal;
    Expression value; // not set: literal only
    ValueFormat format;
};

struct Element {
    enum class Kind { Text, Field, Line, Rect, Image };
    Kind kind = Kind::Text;
    int line = 0;
    int column = 0;
    QRectF box;   // points, relative to the band's top-left
    QLineF shape; // Line
    TextLook look;
    QString text; // Text
    Expression expression;
    ValueFormat format;
    std::vector<TemplatePart> parts; // Field with a text template
    bool usesPageCount = false;
    QString nullText;
    bool elide = false, wrap = false, stretch = false;
    double lineWidth = 0.5;
    QColor stroke = Qt::black;
    QColor fill;
    QImage image;
    qint64 imageKey = 0;
    bool keepAspect = true;
    std::vector<Condition> conditions;
};

struct Band {
    bool present = false;
    int line = 0;
    int column = 0;
    double height = 0; // points
    std::vector<Element> elements;
    QColor shadeOddRows;
    bool newPageAfter = false;
    bool stretches = false; // holds a field that may grow the band
};

struct Group {
    enum class KeepTogether { None, WithFirstDetail, Whole };
    QString name;
    int line = 0;
    Expression expression;
    KeepTogether keepTogether = KeepTogether::WithFirstDetail;
    bool reprintHeader = false;
    bool newPage = false;
    Band header, footer;
};

struct Variable {
    enum class Function { Sum, Count, Average, Minimum, Maximum };
    enum class Reset { Report, Page, Group };
    QString name;
    int line = 0;
    int column = 0;
    Function function = Function::Sum;
    Expression expression;
    Reset reset = Reset::Report;
    int group = -1;
    int dataset = -1;
};

struct Parameter {
    enum class Type { Text, Integer, Decimal, Date, DateTime, Boolean };
    QString name;
    int line = 0;
    int column = 0;
    Type type = Type::Text;
    QString defaultText;
    bool hasDefault = false;
    Expression masterField; // a column of the master dataset
    bool inSql = false;
};

struct Dataset {
    enum class Role { Lookup, Main, Detail };
    QString name;
    int line = 0;
    int column = 0;
    int master = -1;
    Role role = Role::Lookup;
    std::vector<Parameter> parameters;
    QString sql;
    QString positionalSql;                         // the SQL with every :name replaced by '?'
    std::vector<int> placeholders;                 // the parameter bound to each '?'
    QStringList columns;                           // the columns the layout reads, by slot
    std::vector<std::pair<int, int>> columnPlaces; // line and column where each was first named
};

struct SubDetail {
    int dataset = -1;
    int line = 0;
    Band header, detail, footer;
};

struct Layout {
    QString file;
    QString documentTitle;
    QLocale locale;
    FormatLocale formatLocale;
    TextLook defaults;
    QSizeF pageSize;   // points
    QMarginsF margins; // points
    std::vector<Dataset> datasets;
    int mainDataset = -1;
    std::vector<Variable> variables;
    std::vector<Group> groups;
    Band title, pageHeader, columnHeader, detail, summary, pageFooter, noData;
    std::vector<SubDetail> subDetails;
    std::shared_ptr<ScriptHost> scripts; // null when the layout has no script
};

} // namespace zelvan::engine
