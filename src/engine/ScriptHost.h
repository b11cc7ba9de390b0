#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <QVariant>
#include <vector>

// The JavaScript of one layout: its <script> functions and every script expression, each compiled once
// when the layout loads into a function of its own, so nothing is parsed again per row.
class ScriptHost {
public:
    ScriptHost();

    // Runs a <script> element's code; returns the error text, empty when it ran.
    QString addScript(const QString& code, const QString& fileName, int line);
    // Compiles an expression; returns its index, or -1 with the error text in error.
    int addExpression(const QString& source, const QString& fileName, int line, QString& error);

    void setValue(const QString& name, const QVariant& value);
    // The result of expression index; a failure throws AppError with the script's message.
    QVariant evaluate(int index);

private:
    QJSEngine m_engine;
    std::vector<QJSValue> m_expressions;
    std::vector<QString> m_sources;
};
