// Veltrin's one window: a calendar view chosen by the window's shape, the hint bar
// below it, and the window's commands (app/frame_actions.h): its keys, the options
// menu and its switches, the menu of a photo. What the user asks of the photos goes
// from the views to the controller (app/photo_work.h); the frame lays out the views,
// switches between them and keeps the window's size.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "core/dates.h"
#include "platform/draw_types.h"

class QAction;
class QMenu;

namespace veltrin {

class CalStyle;
class CCalendarView;
class CLinearView;
class CXView;
class DayPhotoStore;
class FrameActions;
class HintBar;
class PhotoController;
class PhotoWork;
struct Settings;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Everything the window works with; all of it outlives the window.
    struct Context {
        Settings& settings;
        DayPhotoStore& store;
        CalStyle& style;
        Point& lastMousePoint;
        PhotoController& controller;
        // Milliseconds since the start, for the hint bar; tests bring their own.
        std::function<std::int32_t()> clock = {};
        // Writes the settings when the window closes, answering the system's error;
        // none leaves the writing to the owner.
        std::function<std::error_code()> saveSettings = {};
    };
    // Opens at the top-left corner with the stored outer size, showing the monthly view
    // when the stored height is above what the row of days suits and the linear view
    // otherwise.
    explicit CMainFrame(const Context& context);
    ~CMainFrame() override;

    // The idle-time hint choice: the context of the day under the point.
    void UpdateHintContext(Point point);
    // Runs a command: the visible view's step, else the frame's action. False when
    // nobody took it, or the action is greyed.
    bool RouteCommand(int command);
    // The action of a command of the frame; none for a view's step.
    QAction* Action(int command) const;

    HintBar& Hints() { return *hintBar_; }
    CXView& ActiveView() const;
    CCalendarView& MonthlyView() const { return *monthlyView_; }
    CLinearView& LinearView() const { return *linearView_; }
    // The options menu as the user sees it, made afresh each time it opens.
    QMenu* BuildOptionsMenu();
    // The menu of the photo on the day as the user sees it, made afresh each time it opens.
    QMenu* BuildPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo);

    // Each named photo, and each JPEG directly inside a named folder, on the day it
    // carries, files untouched; the calendar then shows the month of the earliest.
    // False while a batch runs.
    bool ShowPhotos(const std::vector<std::filesystem::path>& named);
    // Asks for a folder and shows its photos.
    void ShowPhotosFromFolder();
    // The report of the last batch that changed files, in a window of its own that
    // follows each later batch while it stays open.
    void ShowLastReport();

    // The visible view's new client size asks for the other view.
    void SwitchView(int cx, int cy);
    // Shows the options menu at a screen point; returns when it has closed.
    void ShowOptionsMenu(const QPoint& globalPos);
    // Shows the photo's menu at a screen point; returns when it has closed.
    void ShowPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo, const QPoint& globalPos);

    // Opens the help page, true when a program took it; replaceable so tests need no
    // browser. None puts the desktop's opener back.
    static void SetHelpOpener(std::function<bool(const QString& page)> opener);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ViewPane;

    // The frame's own commands: help, about, finding a day, the window on top.
    void ConnectActions();
    void ConnectView(CXView& view);
    void ConnectController();
    void BusyChanged(bool busy);
    void ToggleOnTop();
    void ShowAbout();
    // Where no program opens the page, a message gives its path.
    void ShowHelp();
    // Home: the active view shows today. Ctrl+G: the day chosen in a dialog.
    void ShowToday();
    void GoToDate();
    // Asked at close while a drop runs: whether to stop it after the photos in hand
    // and close (the next start then offers to undo what it did), or to let it run.
    bool AskToStopDrop();
    // A message box at close when the settings could not be written.
    void SaveSettingsAtClose();
    void FitOuterSize();
    QSize StoredOuterSize() const;
    // Both views laid out afresh at the first day of the month, scrolled to its top.
    void ShowMonth(int year, int month);
    // Both views draw the store's photos again at the next paint; while a batch places
    // photo after photo, at most every 50 ms, so that redrawing the calendar does not
    // take the processor from the batch's saves.
    void RedrawPhotos();
    void RedrawPhotosNow();

    Context context_;
    HintBar* hintBar_ = nullptr;
    ViewPane* pane_ = nullptr;
    CCalendarView* monthlyView_ = nullptr;
    CLinearView* linearView_ = nullptr;
    CXView* activeView_ = nullptr;
    QTimer* photoRedraw_ = nullptr;  // the coalesced redraw while a batch runs
    FrameActions* actions_ = nullptr;
    PhotoWork* work_ = nullptr;
    int lastHintContext_ = 0;
    // The stored outer size is made good once the window manager has told the frame's size.
    bool outerSizeFitted_ = false;
    // A close asked for while a batch ran: the window closes once the batch has stopped.
    bool closeWhenIdle_ = false;
};

}  // namespace veltrin
