#pragma once

#include "core/ShellActions.h"

#include <QList>

// Records what the code under test asks of the desktop; starting a program succeeds unless told otherwise.
class RecordingShellActions : public zelvan::core::ShellActions {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    void openUrl(const QString& url) override { opened.append(url); }
    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.append({program, arguments});
        return startSucceeds;
    }
    void requestQuit() override { ++quitRequests; }

    QStringList opened;
    QList<Started> started;
    int quitRequests = 0;
    bool startSucceeds = true;
};
