#pragma once

#include "core/ShellActions.h"

// The desktop as it is: the default browser, a detached process, the application's own end.
class QtShellActions : public ShellActions {
public:
    void openUrl(const QString& url) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    void requestQuit() override;
};
