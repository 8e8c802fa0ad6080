// What both calendar views share: the off-screen image and its scrolling, files
// dropped on a day, a day's photo dragged to another day, the right button's cycling,
// photo menu or options menu, the menu key, the double-click that sets a photo's exact
// time, and the tooltip of a thumbnail whose dates disagree. A view runs none of these
// itself: it says what the user asks for in a signal (an intent), and the controller
// or the frame that the frame connects carries it out.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/dates.h"
#include "platform/draw_types.h"
#include "views/calendar_scroll.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QHelpEvent;
class QResizeEvent;
class QWheelEvent;

namespace veltrin {

class CalStyle;
class DayPhotoStore;
struct CalDay;
struct CalendarPosition;

// The program-wide objects a view works with; all outlive the view. The view reads
// the store to draw it and never changes it.
struct ViewContext {
    CalendarPosition& position;
    DayPhotoStore& store;
    CalStyle& style;
};

// The window's command for each scroll step, in ScrollStep's order.
using StepCommands = std::array<int, kScrollStepCount>;

class CXView : public QWidget {
    Q_OBJECT

public:
    ~CXView() override;

    // The day cell under a client point, or none.
    CalDay* DayAt(Point p);
    // The layout is drawn into the buffer again at the next paint.
    void InvalidateBuffer();
    // Repaints the window area that shows a rectangle of the layout.
    void InvalidateDay(const Rect& layout);
    // A command of the window's keys; true when it is one of this view's steps.
    bool OnCommand(int command);
    // While a batch runs the view takes no drops and starts no thumbnail drags; it
    // still scrolls.
    void SetBusy(bool busy);
    bool Busy() const { return busy_; }
    // The first day the window shows, carried over by a view switch; none before a layout.
    const CalDay* FirstVisibleDay() const;
    // Lays the calendar out afresh to show the day, and repaints.
    void ShowDay(const CalendarDay& day);

    // The window's place in the buffer, saved as the "offset" setting at exit.
    int scrollOffset() const;
    CalendarScroll& Scroll() { return *scroll_; }
    const CalendarScroll& Scroll() const { return *scroll_; }

    // Paths of the drag in progress: a file drag's JPEG files, or the dragged thumbnail's photo.
    std::vector<std::filesystem::path> droppedPaths;
    // The day framed under a drag.
    CalDay* dropTarget = nullptr;
    // The day whose photo this view is dragging, while that drag runs.
    std::optional<DayKey> dragSource;
    // The mouse cursor the view shows.
    Qt::CursorShape cursor = Qt::ArrowCursor;

signals:
    // The intents.
    // Files from outside dropped on a day.
    void photosDropped(const CalendarDay& day, const std::vector<std::filesystem::path>& paths);
    // The current photo of one day dropped on a day (its own again, too).
    void thumbnailMoved(const CalendarDay& from, const CalendarDay& to, const std::filesystem::path& photo);
    // A right click on a day with several photos; backward with Shift.
    void cycleRequested(const CalendarDay& day, bool backward);
    // A double click on a day's photo.
    void exactTimeRequested(const CalendarDay& day, const std::filesystem::path& photo);
    // The menu of a day's current photo, at a screen point: a right click on a day with
    // one photo, a Ctrl+right click on a day with several, the menu key over either.
    void photoMenuRequested(const CalendarDay& day, const std::filesystem::path& photo, const QPoint& globalPos);
    // A right click anywhere else, or the menu key there, at a screen point.
    void optionsMenuRequested(const QPoint& globalPos);
    // A new client size that the other view suits.
    void otherViewNeeded(int cx, int cy);
    // The mouse moved over the view with no button held, in client coordinates.
    void mouseMovedTo(const Point& p);
    // A scroll step or drag moved the calendar.
    void scrolled();
    // A drop or a thumbnail drag was refused because a batch runs.
    void refusedWhileBusy();

protected:
    CXView(const ViewContext& context, std::unique_ptr<CalendarScroll> scroll, const StepCommands& stepCommands,
           QWidget* parent);

    const ViewContext& Context() const { return context_; }

    // Drop target.
    void OnDragEnter(QDragEnterEvent& event);
    void OnDragOver(QDragMoveEvent& event);
    void OnDragLeave();
    void OnDrop(QDropEvent& event);
    // A left press: true when it lies on a day with photos, whose current photo is then
    // dragged once the mouse moves far enough or the button is held long enough.
    bool StartThumbnailDrag(QPoint p);
    void OnRButtonUp(Qt::KeyboardModifiers modifiers, QPoint p);
    void OnLButtonDblClk(QPoint p);
    // The menu key or Shift+F10: the menu of what the mouse pointer is over, as a right
    // click there; the view's centre stands in for a pointer outside the view.
    void OnMenuKey();
    // Over a thumbnail with the mark, what its date fields say; elsewhere no tooltip.
    void OnToolTip(QHelpEvent& help);

    // After a scroll step: repaint, and the scrolling hint has done its work.
    void Scrolled();
    // Copies the buffer to the window as the view lays it out; the background where
    // the buffer cannot be drawn.
    void PaintGuarded(QPainter& painter, const std::function<void()>& paint) noexcept;
    void SetCursorShape(Qt::CursorShape shape);
    // Copies the part of the buffer at source into the window's target rectangle;
    // what lies beyond the buffer shows the background.
    void CopyBuffer(QPainter& painter, const QRect& target, QPoint source) const;
    void DrawDropFrame(QPainter& painter) const;
    // Takes the screen's device pixel ratio; true when it changed (the images are
    // made anew for it).
    bool SyncPixelRatio();
    // A new device pixel ratio: the view's own images follow it.
    virtual void PixelRatioChanged(double ratio) = 0;
    // Runs an event handler's work; a failure is logged and leaves the view usable.
    void Guarded(const std::function<void()>& work) noexcept;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct PendingDrag {
        QPoint press;
        std::filesystem::path photo;
        int year;
        int month;
        int day;
    };

    // The mouse coordinate along the scroll axis, and the cursor of a scroll-drag.
    int ScrollAxis(QPoint p) const;
    Qt::CursorShape ScrollCursor() const;
    void RunThumbnailDrag();
    void Recover(const char* what) noexcept;

    ViewContext context_;
    std::unique_ptr<CalendarScroll> scroll_;
    StepCommands stepCommands_;
    bool busy_ = false;
    std::optional<PendingDrag> pendingDrag_;
    QTimer dragTimer_;
    bool scrollDragging_ = false;
};

}  // namespace veltrin
