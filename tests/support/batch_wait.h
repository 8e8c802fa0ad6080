// Waiting for the controller's batch to end, as the window sees it end: the event loop
// runs until the controller says it is no longer busy, and stops right there, before
// idle-time hints replace what the batch said.
#pragma once

#include <QSignalSpy>

#include "control/photo_controller.h"

namespace veltrin::testing {

// False when the batch has not ended within `timeoutMs`.
inline bool WaitForBatchEnd(PhotoController& controller, int timeoutMs = 30000) {
    if (!controller.Busy()) return true;
    QSignalSpy ended(&controller, &PhotoController::busyChanged);
    while (controller.Busy()) {
        if (!ended.wait(timeoutMs)) return false;
    }
    return true;
}

}  // namespace veltrin::testing
