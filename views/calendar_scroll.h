// The off-screen image of a calendar layout and the window's place on it: the
// scrolling arithmetic of both views, with no widget, so that a test can drive it.
#pragma once

#include <QImage>

#include <cstddef>
#include <functional>
#include <optional>

#include "core/dates.h"
#include "platform/draw_types.h"

namespace veltrin {

class Calendar;
struct CalDay;
struct CalendarPosition;

// The colour a fresh window drawing context erases with.
inline constexpr Color kWindowBackground = kWhite;

// What a new client size asks of the view.
enum class SizeChange {
    None,       // the size it already has: nothing to do
    Relaid,     // buffer and layout made for the new size; repaint
    OtherView,  // the other view should take over; nothing changed here
};

// The steps of the keys and the wheel, smallest first, each back then forward;
// how far each one goes is the view's own.
enum class ScrollStep { SmallBack, SmallForward, MediumBack, MediumForward, LargeBack, LargeForward };
inline constexpr std::size_t kScrollStepCount = 6;

class CalendarScroll {
public:
    virtual ~CalendarScroll() = default;
    CalendarScroll(const CalendarScroll&) = delete;
    CalendarScroll& operator=(const CalendarScroll&) = delete;

    // Takes a new client size. Until the first paint every size is taken; after it,
    // a height the view does not suit is left to the other view.
    SizeChange Resize(int cx, int cy);
    // Shown by a view switch: the new client area, scrolled to the offset.
    void ShowAt(const Rect& client, int offset);
    // The screen's device pixel ratio; a new one makes the buffer anew. True when it changed.
    bool SetPixelRatio(double ratio);

    // Draws the layout into the buffer when it is stale and takes the new scroll
    // limit. First it resolves the offset: a negative one by moving the calendar
    // position back; one past what the buffer holds (a hand-edited settings file) is
    // clamped to the limit; one that would show the window blank past 31 December 3000
    // brings that day to the window's far edge. True when it drew.
    bool RefreshBuffer();

    // The calendar laid out afresh so that the window shows the day.
    virtual void ShowDay(const CalendarDay& day) = 0;

    virtual void Step(ScrollStep step) = 0;
    // The wheel (delta < 0 is forward): the large step with Shift, else the medium
    // one with Ctrl, else the small one. Deltas add up, and every 120 of them (one
    // notch of a classic wheel) make one step, so that the many small deltas of a
    // touchpad or a fine wheel do not each make a whole step; turning back starts the
    // count afresh. Returns the steps made.
    int Wheel(int delta, bool shift, bool ctrl);
    // A scroll-drag: the mouse coordinate along the scroll axis at the press, then
    // at every move. Moving the mouse towards the axis's start shows later days.
    void StartDrag(int coordinate) { dragAnchor = coordinate; }
    void DragTo(int coordinate);

    // The direction the layout scrolls in.
    virtual Qt::Orientation Axis() const = 0;
    // The day cell under a window point, or none.
    virtual CalDay* DayAt(Point window) = 0;
    // The window rectangle that shows a rectangle of the layout.
    virtual Rect ToWindow(const Rect& layout) const = 0;
    // The window rectangle of the drop-target frame around a cell.
    virtual Rect DropFrame(const CalDay& cell) const = 0;
    // The first day the window shows, which a view switch carries over.
    virtual const CalDay* FirstVisibleDay() const = 0;

    // Called after every rebuild of the layout: cells held elsewhere are gone.
    std::function<void()> onRelayout;

    // Made at this device pixel ratio and drawn in logical pixels, so that the
    // calendar is sharp on a high-density screen.
    QImage buffer;
    double pixelRatio = 1.0;
    Rect bufferRect;
    Rect clientRect;
    bool bufferValid = false;
    int scrollOffset = 0;
    int dragAnchor = 0;
    int wheelRemainder = 0;  // of the deltas, what has made no step yet
    int scrollLimit = 0;
    // Once a paint has taken a limit, a size the view does not suit is left to the
    // other view.
    bool painted = false;
    // How often the layout was drawn into the buffer, for the benchmarks that tell
    // steps that copy from steps that draw.
    int layoutDraws = 0;

protected:
    // Starts at the saved scroll offset.
    explicit CalendarScroll(CalendarPosition& position);

    virtual Calendar& Layout() = 0;
    // A client height this view does not suit.
    virtual bool AsksForOtherView(int cy) const = 0;
    // The buffer's rectangle for the client size.
    virtual Rect BufferRectFor(const Rect& client) const = 0;
    // Moves the position back until the offset is not negative.
    virtual void ResolveNegativeOffset() = 0;
    // The largest offset the buffer can show for the client size.
    virtual int Limit() const = 0;
    // How much of the layout the window shows along the scroll axis.
    virtual int Extent() const = 0;
    // The offset has passed the limit: the position moves on, the offset back by
    // what scrolled out, or at the end of the calendar the offset stops where 31
    // December 3000 meets the window's far edge. True when the position moved; the
    // caller rebuilds.
    virtual bool StepPastLimit() = 0;

    // The offset that puts 31 December 3000 at the window's far edge, when the
    // layout holds that day; none otherwise.
    std::optional<int> EndLimit();
    // When the layout's end lies within the buffer's reach, puts the offset there;
    // true when it did, and the calendar cannot move on.
    bool StopAtEnd();

    // A buffer for the client size.
    void CreateBuffer();
    void Rebuild();
    // Rebuild, and draw again at the next paint.
    void Relayout();

    CalendarPosition& position_;
};

}  // namespace veltrin
