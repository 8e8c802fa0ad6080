// The off-screen image of a calendar layout and the window's place on it: the
// scrolling arithmetic of both views, with no widget, so that a test can drive it.
#pragma once

#include <QImage>

#include <functional>

#include "platform/draw_types.h"

namespace veltrin {

class Calendar;
struct CalDay;
struct Settings;

// The colour a fresh window drawing context erases with.
inline constexpr Color kWindowBackground = kWhite;

// What a new client size asks of the view.
enum class SizeChange {
    None,       // the size it already has: nothing to do
    Relaid,     // buffer and layout made for the new size; repaint
    OtherView,  // the other view should take over; nothing changed here
};

class CalendarScroll {
public:
    virtual ~CalendarScroll() = default;
    CalendarScroll(const CalendarScroll&) = delete;
    CalendarScroll& operator=(const CalendarScroll&) = delete;

    // Draws the layout into the buffer when it is stale, first resolving a negative
    // offset by moving the calendar position back, and takes the new scroll limit.
    // True when it drew.
    bool RefreshBuffer();

    // The day cell under a window point, or none.
    virtual CalDay* DayAt(Point window) = 0;
    // The window rectangle that shows a rectangle of the layout.
    virtual Rect ToWindow(const Rect& layout) const = 0;
    // The window rectangle of the drop-target frame around a cell.
    virtual Rect DropFrame(const CalDay& cell) const = 0;
    // The first day the window shows, which a view switch carries over.
    virtual const CalDay* FirstVisibleDay() const = 0;

    // A scroll-drag: the mouse coordinate along the scroll axis at the press, then
    // at every move.
    void StartDrag(int coordinate) { dragAnchor = coordinate; }
    virtual void DragTo(int coordinate) = 0;

    // Called after every rebuild of the layout: cells held elsewhere are gone.
    std::function<void()> onRelayout;

    QImage buffer;
    Rect bufferRect;
    Rect clientRect;
    bool bufferValid = false;
    int scrollOffset = 0;
    int dragAnchor = 0;
    int scrollLimit = 0;
    // How often the layout was drawn into the buffer.
    int layoutDraws = 0;

protected:
    // Starts at the saved scroll offset.
    explicit CalendarScroll(Settings& settings);

    virtual Calendar& Layout() = 0;
    // Moves the position back until the offset is not negative.
    virtual void ResolveNegativeOffset() = 0;
    // The largest offset the buffer can show for the client size.
    virtual int Limit() const = 0;

    // A buffer of the size of bufferRect.
    void CreateBuffer(const Rect& rect);
    void Rebuild();
    // Rebuild, and draw again at the next paint.
    void Relayout();

    Settings& settings_;
};

}  // namespace veltrin
