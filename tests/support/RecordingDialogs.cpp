/*
 * Each Dialogs call appends one Shown entry whose kind is the method's name, so a test can compare
 * the boxes in the order they appeared. The one-argument calls leave title empty.
 */
#include "RecordingDialogs.h"

void RecordingDialogs::information(const QString& title, const QString& text) {
    shown.append({QStringLiteral("information"), title, text});
}

void RecordingDialogs::warning(const QString& title, const QString& text) {
    shown.append({QStringLiteral("warning"), title, text});
}

void RecordingDialogs::showInformation(const QString& text) {
    shown.append({QStringLiteral("showInformation"), {}, text});
}

void RecordingDialogs::showWarning(const QString& text) {
    shown.append({QStringLiteral("showWarning"), {}, text});
}

void RecordingDialogs::showError(const QString& text) {
    shown.append({QStringLiteral("showError"), {}, text});
}

void RecordingDialogs::showInformationWithoutWaiting(const QString& text) {
    shown.append({QStringLiteral("showInformationWithoutWaiting"), {}, text});
}

// Records the question like any other box, then returns confirmAnswer, which the test sets
// beforehand.
bool RecordingDialogs::confirm(const QString& text) {
    shown.append({QStringLiteral("confirm"), {}, text});
    return confirmAnswer;
}
