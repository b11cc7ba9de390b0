#pragma once

#include "update/TQdrAppUpdateDownloadBox.h"
#include "update/TQdrAppUpdateNotifyBox.h"
#include "update/UpdateHttpClient.h"
#include "update/UpdateWindowDriver.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// Stands in for the user at the update windows: notes what the notification window shows, presses its
// download button when told to, and presses Cancel once a given number of bytes has arrived.
class ScriptedUpdateWindows : public zelvan::update::UpdateWindowDriver {
public:
    void showModal(zelvan::update::TQdrAppUpdateNotifyBox& box) override {
        shown.append(QStringLiteral("notify download=%1 memo=%2")
                         .arg(box.DownloadButton->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                              box.ReadmeMemo->toPlainText()));
        if (pressDownload)
            box.DownloadButton->click();
    }

    void show(zelvan::update::TQdrAppUpdateDownloadBox& box) override {
        downloadShown = true;
        if (cancelAfterBytes < 0)
            return;
        QObject::connect(
            box.HttpCli1, &zelvan::update::UpdateHttpClient::docData, &box, [this, &box](qint64 received) {
                if (received >= cancelAfterBytes && box.CancelButton->isEnabled() && !cancelPressed) {
                    cancelPressed = true;
                    // At once, so that "after the last byte" cannot race with the end of the transfer.
                    box.CancelButton->click();
                }
            });
    }

    QStringList shown;
    bool pressDownload = false;
    bool downloadShown = false;
    qint64 cancelAfterBytes = -1;
    bool cancelPressed = false;
};
