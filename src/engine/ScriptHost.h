#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QSet>
#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvan::engine {

// The JavaScript of one layout: its <script> functions and every script expression, each compiled once
// when the layout loads into a function of its own, so nothing is parsed again per row. A script that
// runs longer than a few seconds in one call is stopped: the program runs unattended, and a loop in a
// layout must not hang it.
class ScriptHost {
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs a <script> element's code; returns the error text, empty when it ran.
    QString addScript(const QString& code, const QString& fileName, int line);
    // Compiles an expression without running it; returns its index, or -1 with the error text in error.
    int addExpression(const QString& source, QString& error);

    // Whether any script or expression has this name in its text: only such names need a value. A value
    // given to a name no script spells out (this["km"]) is not looked for.
    bool mentions(const QString& name) const { return m_names.contains(name); }
    void setValue(const QString& name, const QVariant& value);
    // Whether a global of that name exists now: a built-in (Math, parseInt ...) or one a <script> defined.
    bool hasGlobal(const QString& name) const { return m_engine.globalObject().hasProperty(name); }
    // The result of expression index; a failure throws AppError with the script's message.
    QVariant evaluate(int index);

    static constexpr int timeLimitSeconds = 5;

private:
    // Runs call under the watchdog; a call that was stopped gives an error value.
    template <typename Call> QJSValue guarded(Call call);
    void watch();
    void collectNames(const QString& code);

    QJSEngine m_engine;
    std::vector<QJSValue> m_expressions;
    std::vector<QString> m_sources;
    QSet<QString> m_names;
    std::atomic<qint64> m_callStarted{0}; // steady clock, ms; 0 while no script runs
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watchdog;
};

} // namespace zelvan::engine
