/*
 * Wires the objects of one test together and records what comes out of them. The constructor sends
 * the controller's messages, retired hints and batch progress to the host; Wire then sends a
 * view's requests to the controller or the host, and the controller's changes back to the view. A
 * test builds the world, wires each view and reads the host's lists afterwards. The connections
 * hold the world's address, so a world must stay where it was built.
 */
#include "view_world.h"

#include <QTest>

#include <algorithm>

#include "support/batch_wait.h"
#include "support/temp_dir.h"

namespace veltrin::testing {

bool RecordingHost::Retired(int hint) const { return std::find(retired.begin(), retired.end(), hint) != retired.end(); }

ViewWorld::ViewWorld(int year, int month, int day, int offset) {
    position.year = year;
    position.month = month;
    position.day = day;
    position.offset = offset;
    QObject::connect(&controller, &PhotoController::statusMessage,
                     [this](const QString& text) { host.messages.push_back(text.toStdString()); });
    QObject::connect(&controller, &PhotoController::hintRetired, [this](int hint) { host.retired.push_back(hint); });
    QObject::connect(&controller.Runner(), &BatchRunner::progress,
                     [this](int done, int total) { host.progress.emplace_back(done, total); });
}

void ViewWorld::Wire(CXView& view) {
    QObject::connect(&view, &CXView::photosDropped, &controller, &PhotoController::DropPhotos);
    QObject::connect(&view, &CXView::thumbnailMoved, &controller, &PhotoController::MovePhoto);
    QObject::connect(&view, &CXView::cycleRequested, &controller, &PhotoController::CyclePhotos);
    // Connected without a receiver object, so the link lasts as long as the view: a view must not
    // emit after its world is gone.
    QObject::connect(&view, &CXView::exactTimeRequested, [this](const CalendarDay& day, const std::filesystem::path& p) {
        host.exactTimes.emplace_back(day, p);
    });
    QObject::connect(&view, &CXView::photoMenuRequested,
                     [this](const CalendarDay& day, const std::filesystem::path& photo, const QPoint& at) {
                         host.photoMenus.push_back({day, photo, at});
                     });
    QObject::connect(&view, &CXView::optionsMenuRequested, [this](const QPoint& at) {
        host.menus.push_back(at);
        // Opening the options menu retires the settings hint here, because the view's signal
        // reports only the place.
        host.retired.push_back(kHintSettings);
    });
    QObject::connect(&view, &CXView::otherViewNeeded, [this](int cx, int cy) { host.switches.emplace_back(cx, cy); });
    QObject::connect(&view, &CXView::mouseMovedTo, [this](const Point& p) { host.lastMousePoint = p; });
    QObject::connect(&view, &CXView::scrolled, [this] { host.retired.push_back(kHintScroll); });
    // The view is named as receiver, so Qt cuts the link when the view is deleted. Without it, the
    // lambda would keep a reference to a dead view while the controller lives on. The buffer is
    // marked stale first, so the paint that update() asks for draws it anew.
    QObject::connect(&controller, &PhotoController::photosChanged, &view, [&view] {
        view.InvalidateBuffer();
        view.update();
    });
    QObject::connect(&controller, &PhotoController::busyChanged, &view, &CXView::SetBusy);
}

bool ViewWorld::WaitForBatch() { return WaitForBatchEnd(controller); }

std::vector<std::filesystem::path> CopyCameraFiles(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> copies;
    for (const auto& name : names) {
        copies.push_back(folder / name);
        // Throws if a copy of that name already exists, so a folder takes each name once.
        std::filesystem::copy_file(CorpusDir() / name, copies.back());
    }
    return copies;
}

}  // namespace veltrin::testing
