// A controller of the test's own, with everything it says recorded in order, as the
// main frame's hint bar would show it.
#pragma once

#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "control/photo_controller.h"
#include "support/batch_wait.h"

namespace veltrin::testing {

struct RecordedController {
    explicit RecordedController(const PhotoController::Context& context) : controller(context) {
        QObject::connect(&controller, &PhotoController::statusMessage,
                         [this](const QString& text) { lines.push_back(text.toStdString()); });
        QObject::connect(&controller, &PhotoController::hintRetired, [this](int hint) { retired.push_back(hint); });
        QObject::connect(&controller.Runner(), &BatchRunner::progress,
                         [this](int done, int total) { progress.emplace_back(done, total); });
    }
    // Lets the event loop run until the batch in hand has ended; false after 20 s.
    bool Wait() { return WaitForBatchEnd(controller); }

    PhotoController controller;
    std::vector<std::string> lines;
    std::vector<int> retired;
    std::vector<std::pair<int, int>> progress;
};

}  // namespace veltrin::testing
