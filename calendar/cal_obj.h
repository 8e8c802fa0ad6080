// The base of the calendar's drawing trees and the style elements placed in them.
#pragma once

#include <optional>
#include <vector>

#include "platform/draw_context.h"
#include "platform/draw_types.h"
#include "platform/font.h"

namespace veltrin {

// A rectangle and an ordered list of children it draws and hit-tests. Children are
// not owned: they are members of the same parent, elements of a container the
// parent owns, or global style elements. Copying copies the child pointers as they
// are, so an object must not be copied once its child list points at its members.
class CalObj {
public:
    CalObj() { children.reserve(200); }
    virtual ~CalObj() = default;
    CalObj(const CalObj&) = default;
    CalObj& operator=(const CalObj&) = default;

    // Draws the children in order. Nothing is saved or restored between them: a style
    // element changes the drawing state for every later sibling.
    virtual void Draw(DrawContext& dc);
    // The first child answer, depth first, for a point inside rect; never this object.
    virtual CalObj* HitTest(Point p);

    Rect rect;
    std::vector<CalObj*> children;
};

// Selects its pen or font when drawn. Its rect stays empty, so it never answers a
// hit test. Empty until Create; drawing an empty element changes nothing.
template <class T>
class GUIElement : public CalObj {
public:
    void Create(const T& value) { handle = value; }
    void Draw(DrawContext& dc) override {
        if (handle) dc.Select(*handle);
    }

    std::optional<T> handle;
};

// Sets the text colour when drawn.
class CalTextColor : public CalObj {
public:
    explicit CalTextColor(Color c = kBlack) : color(c) {}
    void Draw(DrawContext& dc) override { dc.SetTextColor(color); }

    Color color;
};

// Common base of the two layouts. A built layout's child lists point at its own
// members, so a layout is never copied.
class Calendar : public CalObj {
public:
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    // Lays the calendar out from the calendar position over an off-screen surface.
    virtual void Rebuild(const Rect& client, const Rect& area) = 0;
    // Paints the whole layout into a surface already filled with the window's background.
    void Draw(DrawContext& dc) override = 0;

    // The off-screen surface's rectangle of the last rebuild.
    Rect area;
    // Where the layout stops along its axis when it reaches 31 December 3000: the far
    // edge of that day's cell, with nothing drawn or hit beyond it. None while the
    // calendar goes on past the area.
    std::optional<int> lastDayEnd;

protected:
    Calendar() = default;
};

}  // namespace veltrin
