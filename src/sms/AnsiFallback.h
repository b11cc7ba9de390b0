#pragma once

#include <QString>

namespace zelvan::sms {

// A message fitted to Windows-1252, the only character set the gateways take: a character it lacks becomes
// its closest Latin form where one exists (Ł→L, ı→i, Ș→S, ź→z) and is dropped otherwise (Greek, Chinese),
// so that nothing reaches the receiver as "?" unannounced.
struct AnsiFallback {
    QString text;
    // "Ł→L, ź→z": each replaced character once, in order of appearance.
    QString replaced;
    // The dropped characters, each once.
    QString dropped;

    static AnsiFallback fit(const QString& message);
};

} // namespace zelvan::sms
