// The monthly view: a column of months scrolling vertically under a fixed row of
// weekday names, shown while the window is tall.
#pragma once

#include <QImage>

#include "views/monthly_scroll.h"
#include "views/x_view.h"

namespace veltrin {

class CCalendarView : public CXView {
    Q_OBJECT

public:
    // Up and Down by a week, with Ctrl by a month, with Shift by a year.
    explicit CCalendarView(const ViewContext& context, QWidget* parent = nullptr);

    // Made visible by a view switch, with the offset of the carried-over day's row;
    // the caller repaints.
    void ShowAt(const Rect& client, int offset);

    MonthlyScroll& Monthly() { return monthly_; }

    // The weekday names above the column.
    QImage weekdayHeader;

protected:
    void paintEvent(QPaintEvent* event) override;
    void PixelRatioChanged(double ratio) override;

private:
    MonthlyScroll& monthly_;
};

}  // namespace veltrin
