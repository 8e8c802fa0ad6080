#include "app/veltrin_app.h"

#include <algorithm>

#include "app/main_frame.h"
#include "calendar/cal_style.h"
#include "control/photo_controller.h"
#include "core/dates.h"
#include "platform/idle_hook.h"

namespace veltrin {

namespace {

// Larger than any screen; a window this size still opens.
constexpr int kLargestSide = 16384;

}  // namespace

void BringIntoRange(Settings& s) {
    CalendarPosition& position = s.calendar;
    WindowPrefs& window = s.window;
    ClampCalendarPosition(position.year, position.month, position.day);
    window.width = std::clamp(window.width, 0, kLargestSide);
    window.height = std::clamp(window.height, 0, kLargestSide);
    // A view never leaves its window further from the calendar position than its own
    // size; anything more would show empty surface, or scroll back through decades.
    position.offset = std::clamp(position.offset, 0, std::max(window.width, window.height));
}

CVeltrinApp::CVeltrinApp(std::filesystem::path iniPath) : settings_(LoadSettings(iniPath)) {
    BringIntoRange(settings_);
}

CVeltrinApp::~CVeltrinApp() {
    idle_.reset();
    frame_.reset();
    // A batch still running stops after the file in hand before the journal goes.
    controller_.reset();
    style_.reset();
    if (!savedAtClose_) SaveSettings(settings_);
}

bool CVeltrinApp::InitInstance() {
    style_ = std::make_unique<CalStyle>();
    PhotoController::Context work{settings_.stamp, store_, &journal_};
    work.dropRecords = DefaultUndoFolder();
    controller_ = std::make_unique<PhotoController>(work);
    // The window writes the settings as it closes, so that it can say when it cannot.
    frame_ = std::make_unique<CMainFrame>(
        CMainFrame::Context{settings_, store_, *style_, lastMousePoint_, *controller_, {}, [this] {
                                savedAtClose_ = true;
                                return SaveSettings(settings_);
                            }});
    frame_->show();
    frame_->activateWindow();
    frame_->raise();
    // Said once the window shows its hint bar.
    controller_->TellInterruptedDrop();
    idle_ = std::make_unique<IdleHook>([this] { OnIdle(); });
    return true;
}

void CVeltrinApp::OnIdle() {
    if (frame_) frame_->UpdateHintContext(lastMousePoint_);
}

}  // namespace veltrin
