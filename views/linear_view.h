// The linear view: one row of days scrolling horizontally, shown while the window is flat.
#pragma once

#include <QImage>

#include "views/linear_scroll.h"
#include "views/x_view.h"

namespace veltrin {

class CLinearView : public CXView {
    Q_OBJECT

public:
    // Left and Right by a day, with Ctrl by a week, with Shift by a month.
    explicit CLinearView(const ViewContext& context, QWidget* parent = nullptr);

    // Made visible by a view switch, scrolled to the position's day; the caller repaints.
    void ShowAt(const Rect& client);

    LinearScroll& Linear() { return linear_; }

    // The weekday names that the layout copies above its days.
    QImage weekdayStrip;

protected:
    void paintEvent(QPaintEvent* event) override;
    void PixelRatioChanged(double ratio) override;

private:
    LinearScroll& linear_;
};

}  // namespace veltrin
