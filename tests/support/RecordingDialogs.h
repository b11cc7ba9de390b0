#pragma once

#include "core/Dialogs.h"

#include <QList>

// Records every box the code under test shows and answers confirmations as scripted.
class RecordingDialogs : public zelvan::core::Dialogs {
public:
    struct Shown {
        // "information", "warning", "showInformation", "showWarning", "showError",
        // "showInformationWithoutWaiting", "confirm"
        QString kind;
        QString title;
        QString text;
    };

    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void showInformation(const QString& text) override;
    void showWarning(const QString& text) override;
    void showError(const QString& text) override;
    void showInformationWithoutWaiting(const QString& text) override;
    bool confirm(const QString& text) override;

    QList<Shown> shown;
    bool confirmAnswer = true;
};
