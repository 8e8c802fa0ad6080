// Veltrin's one window: a calendar view chosen by the window's shape, the hint bar
// below it, the keys, the options menu and its commands.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "photos/photo_opening.h"
#include "platform/draw_types.h"
#include "views/view_host.h"

class QAction;
class QMenu;

namespace veltrin {

class BatchUndo;
class CCalendarView;
class CLinearView;
class CXView;
class HintBar;

class CMainFrame : public QMainWindow, public ViewHost {
    Q_OBJECT
public:
    // Everything the window works with; all of it outlives the window.
    struct Context {
        Settings& settings;
        DayPhotoStore& store;
        CalStyle& style;
        ErrorReport& report;
        Point& lastMousePoint;
        // Milliseconds since the start, for the hint bar; tests bring their own.
        std::function<std::int32_t()> clock = {};
        // Where every batch is kept for "Undo last drop"; without one there is nothing to undo.
        BatchUndo* undo = nullptr;
    };
    // Opens at the top-left corner with the stored outer size, showing the monthly view
    // when the stored height is above 295 pixels and the linear view otherwise.
    explicit CMainFrame(const Context& context);
    ~CMainFrame() override;

    // The idle-time hint choice: the context of the day under the point.
    void UpdateHintContext(Point point);
    // Runs a command: the visible view first, then the frame. False when nobody took it.
    bool RouteCommand(int command);

    HintBar& Hints() { return *hintBar_; }
    CXView& ActiveView() const;
    CCalendarView& MonthlyView() const { return *monthlyView_; }
    CLinearView& LinearView() const { return *linearView_; }
    // The options menu, built afresh each time it opens, as the user sees it.
    QMenu* BuildOptionsMenu();

    // Each named photo, and each JPEG directly inside a named folder, on the day it
    // carries, files untouched; the calendar then shows the month of the earliest.
    OpenedPhotos ShowPhotos(const std::vector<std::filesystem::path>& named);
    // Asks for a folder and shows its photos.
    void ShowPhotosFromFolder();
    // Gives the files of the last batch their previous content and the photos their
    // previous days; says so, or that there is nothing to undo.
    void UndoLastDrop();

    // ViewHost
    void SwitchView(int cx, int cy) override;
    void ShowOptionsMenu(const QPoint& globalPos) override;
    void SetLastMousePoint(Point p) override;
    void ShowMessage(const std::string& text) override;
    void RetireHint(int hint) override;

    // Opens the help page; replaceable so tests need no browser.
    static void SetHelpOpener(std::function<bool(const QString& page)> opener);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ViewPane;

    bool OnCommand(int command);
    bool* Switch(int command) const;
    void ToggleOnTop();
    void ShowAbout();
    void ShowHelp();
    void FitOuterSize();
    QSize StoredOuterSize() const;
    // Both views laid out afresh at the first day of the month, scrolled to its top.
    void ShowMonth(int year, int month);
    // Both views draw the store's photos again at the next paint.
    void RedrawPhotos();

    Context context_;
    HintBar* hintBar_ = nullptr;
    ViewPane* pane_ = nullptr;
    CCalendarView* monthlyView_ = nullptr;
    CLinearView* linearView_ = nullptr;
    CXView* activeView_ = nullptr;
    int lastHintContext_ = 0;
    // The stored outer size is made good once the window manager has told the frame's size.
    bool outerSizeFitted_ = false;
    // Where the folder chooser opens: the folder chosen last in this run.
    QString lastFolder_;
};

}  // namespace veltrin
