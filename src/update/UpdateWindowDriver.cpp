/*
 * Shows the windows on screen: the notification window in exec()'s own modal loop, the download
 * window without blocking.
 */
#include "update/UpdateWindowDriver.h"

#include "update/TQdrAppUpdateDownloadBox.h"
#include "update/TQdrAppUpdateNotifyBox.h"

namespace zelvan::update {

void QtUpdateWindows::showModal(TQdrAppUpdateNotifyBox& box) {
    box.exec();
}

void QtUpdateWindows::show(TQdrAppUpdateDownloadBox& box) {
    box.show();
}

} // namespace zelvan::update
