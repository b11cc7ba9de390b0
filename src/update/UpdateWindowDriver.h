#pragma once

namespace zelvan::update {

class TQdrAppUpdateDownloadBox;
class TQdrAppUpdateNotifyBox;

// How the update windows appear. The program shows them on screen; tests put a driver in their place that
// looks at a window and presses its buttons, without waiting for a click.
class UpdateWindowDriver {
public:
    virtual ~UpdateWindowDriver() = default;
    // Shows the notification window modally and returns when it has been closed.
    virtual void showModal(TQdrAppUpdateNotifyBox& box) = 0;
    // Shows the download window without waiting; the transfer starts once this returns.
    virtual void show(TQdrAppUpdateDownloadBox& box) = 0;
};

class QtUpdateWindows : public UpdateWindowDriver {
public:
    void showModal(TQdrAppUpdateNotifyBox& box) override;
    void show(TQdrAppUpdateDownloadBox& box) override;
};

} // namespace zelvan::update
