#include "engine/ScriptHost.h"

#include "core/AppError.h"

#include <QRegularExpression>
#include <chrono>

namespace zelvan::engine {

namespace {

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           1; // never 0, which means idle
}

QString describe(const QJSValue& error) {
    const int line = error.property(QStringLiteral("lineNumber")).toInt();
    return line > 0 ? QStringLiteral("%1 (regel %2)").arg(error.toString()).arg(line) : error.toString();
}

} // namespace

ScriptHost::ScriptHost() : m_watchdog([this] { watch(); }) {
    m_engine.installExtensions(QJSEngine::ConsoleExtension);
}

ScriptHost::~ScriptHost() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watchdog.join();
}

// QJSEngine::setInterrupted may be called from any thread; the engine stops the running script.
void ScriptHost::watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
        const qint64 started = m_callStarted.load();
        if (started != 0 && nowMs() - started > timeLimitSeconds * 1000)
            m_engine.setInterrupted(true);
    }
}

template <typename Call> QJSValue ScriptHost::guarded(Call call) {
    m_engine.setInterrupted(false);
    m_callStarted.store(nowMs());
    QJSValue result = call();
    m_callStarted.store(0);
    if (m_engine.isInterrupted()) {
        m_engine.setInterrupted(false);
        return m_engine.newErrorObject(QJSValue::RangeError,
                                       QStringLiteral("gestopt na %1 seconden").arg(timeLimitSeconds));
    }
    return result;
}

// Every word that could be a name: a row copies only the values of these into the script engine.
void ScriptHost::collectNames(const QString& code) {
    static const QRegularExpression word(QStringLiteral("[\\p{L}_$][\\p{L}\\p{N}_$]*"));
    for (auto match = word.globalMatch(code); match.hasNext();)
        m_names.insert(match.next().captured());
}

QString ScriptHost::addScript(const QString& code, const QString& fileName, int line) {
    collectNames(code);
    const QJSValue result = guarded([&] { return m_engine.evaluate(code, fileName, line); });
    return result.isError() ? describe(result) : QString();
}

int ScriptHost::addExpression(const QString& source, QString& error) {
    // The Function constructor only compiles: nothing in the expression runs before a row needs it, and a
    // statement or an unbalanced bracket does not pass as an expression.
    const QJSValue function = guarded([&] {
        return m_engine.globalObject()
            .property(QStringLiteral("Function"))
            .callAsConstructor({QJSValue(QStringLiteral("return (") + source + QStringLiteral("\n);"))});
    });
    if (function.isError() || !function.isCallable()) {
        error = function.isError() ? describe(function) : QStringLiteral("geen geldige expressie");
        return -1;
    }
    m_expressions.push_back(function);
    m_sources.push_back(source);
    collectNames(source);
    return int(m_expressions.size()) - 1;
}

void ScriptHost::setValue(const QString& name, const QVariant& value) {
    m_engine.globalObject().setProperty(name, m_engine.toScriptValue(value));
}

QVariant ScriptHost::evaluate(int index) {
    const QJSValue result = guarded([&] { return m_expressions.at(size_t(index)).call(); });
    if (result.isError())
        throw core::AppError(
            QStringLiteral("Script \"%1\" mislukt: %2").arg(m_sources.at(size_t(index)), describe(result)));
    return result.toVariant();
}

} // namespace zelvan::engine
