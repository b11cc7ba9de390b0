#include "engine/ScriptHost.h"

#include "core/AppError.h"

ScriptHost::ScriptHost() {
    m_engine.installExtensions(QJSEngine::ConsoleExtension);
}

namespace {

QString describe(const QJSValue& error) {
    const int line = error.property(QStringLiteral("lineNumber")).toInt();
    return line > 0 ? QStringLiteral("%1 (regel %2)").arg(error.toString()).arg(line) : error.toString();
}

} // namespace

QString ScriptHost::addScript(const QString& code, const QString& fileName, int line) {
    const QJSValue result = m_engine.evaluate(code, fileName, line);
    return result.isError() ? describe(result) : QString();
}

int ScriptHost::addExpression(const QString& source, const QString& fileName, int line, QString& error) {
    // The expression is wrapped so that a statement or an unbalanced bracket cannot pass as an expression.
    const QJSValue function = m_engine.evaluate(
        QStringLiteral("(function() { return (") + source + QStringLiteral("\n); })"), fileName, line);
    if (function.isError() || !function.isCallable()) {
        error = function.isError() ? describe(function) : QStringLiteral("geen geldige expressie");
        return -1;
    }
    m_expressions.push_back(function);
    m_sources.push_back(source);
    return int(m_expressions.size()) - 1;
}

void ScriptHost::setValue(const QString& name, const QVariant& value) {
    m_engine.globalObject().setProperty(name, m_engine.toScriptValue(value));
}

QVariant ScriptHost::evaluate(int index) {
    const QJSValue result = m_expressions.at(size_t(index)).call();
    if (result.isError())
        throw AppError(
            QStringLiteral("Script \"%1\" mislukt: %2").arg(m_sources.at(size_t(index)), describe(result)));
    return result.toVariant();
}
