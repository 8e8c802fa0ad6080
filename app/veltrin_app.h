// The application object: the settings, the day photo store, the undo journal, the
// controller, the drawing style and the main window, made and released in their
// order, and the idle-time hint choice.
#pragma once

#include <filesystem>
#include <memory>

#include "app/app_settings.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "platform/draw_types.h"

namespace veltrin {

class CalStyle;
class CMainFrame;
class IdleHook;
class PhotoController;

class CVeltrinApp {
public:
    // Loads the settings and brings what the window takes from them into range.
    explicit CVeltrinApp(std::filesystem::path iniPath);
    // Releases the window and the style, then writes the settings unless the window
    // did when it closed; the previous contents the journal still keeps go with it.
    ~CVeltrinApp();
    CVeltrinApp(const CVeltrinApp&) = delete;
    CVeltrinApp& operator=(const CVeltrinApp&) = delete;

    // Needs the running Qt application: makes the style and the window and shows it.
    bool InitInstance();
    // Each time the event queue has run empty.
    void OnIdle();

    Settings& settings() { return settings_; }
    DayPhotoStore& store() { return store_; }
    PhotoController& controller() { return *controller_; }
    Point& lastMousePoint() { return lastMousePoint_; }
    CMainFrame* mainFrame() { return frame_.get(); }

private:
    Settings settings_;
    DayPhotoStore store_;
    // Made when first needed, under $XDG_CACHE_HOME/veltrin.
    UndoJournal journal_{DefaultUndoFolder()};
    std::unique_ptr<PhotoController> controller_;
    Point lastMousePoint_;
    std::unique_ptr<CalStyle> style_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<IdleHook> idle_;
    bool savedAtClose_ = false;
};

// Brings a loaded calendar position, window size and scroll offset into the ranges
// the window can show, so that no settings file can stop the program from starting.
void BringIntoRange(Settings& settings);

}  // namespace veltrin
