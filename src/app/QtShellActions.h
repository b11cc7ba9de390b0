#pragma once

#include "core/ShellActions.h"

namespace zelvan::app {

// The desktop as it is: the default browser, a detached process, the application's own end.
class QtShellActions : public core::ShellActions {
public:
    void openUrl(const QString& url) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    void requestQuit() override;
};

} // namespace zelvan::app
