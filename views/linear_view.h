// The linear view: one row of days scrolling horizontally, shown while the window is flat.
#pragma once

#include "views/linear_scroll.h"
#include "views/x_view.h"

namespace veltrin {

class CLinearView : public CXView {
    Q_OBJECT

public:
    explicit CLinearView(const ViewContext& context, QWidget* parent = nullptr);

    CalDay* DayAt(Point p) override;
    void InvalidateBuffer() override;
    void InvalidateDay(const Rect& layout) override;
    // Left and Right by a day, with Ctrl by a week, with Shift by a month.
    bool OnCommand(int command) override;
    const CalDay* FirstVisibleDay() const override;

    // Made visible by a view switch, scrolled to the position's day; the caller repaints.
    void ShowAt(const Rect& client);

    LinearScroll& Linear() { return linear_; }

protected:
    int ScrollAxis(QPoint p) const override { return p.x(); }
    Qt::CursorShape ScrollCursor() const override { return Qt::SizeHorCursor; }

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    LinearScroll& linear_;
};

}  // namespace veltrin
