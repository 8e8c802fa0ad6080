// Real events for real view widgets: a shown frame, the day cells' places, the
// painted window, and the drag events a platform's drag loop delivers.
#pragma once

#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/drag_loop.h"
#include "platform/draw_types.h"

namespace veltrin {
class CXView;
}

namespace veltrin::testing {

// A visible top-level window that holds a view as its child, as the main frame does.
class TestFrame {
public:
    // Places the view over the frame's client area at the size, and shows the frame.
    void Show(CXView& view, int width, int height);

    QWidget widget;
};

inline Point ToPoint(QPoint p) { return {p.x(), p.y()}; }

// The centre of a day's cell in the view's window; fails the test when the view does
// not show the day.
QPoint CentreOfDay(CXView& view, int year, int month, int day);

// The view's window as it paints it now.
QImage Grab(CXView& view);

// A file manager's offer of local files, as Qt writes it.
std::unique_ptr<QMimeData> FileDrag(const std::vector<std::filesystem::path>& paths);

// Real drag events sent to the view as the platform's drag loop would send them;
// each answers whether the view accepted, and with which action.
struct DragAnswer {
    bool accepted;
    Qt::DropAction action;
};
inline constexpr Qt::DropActions kAnyAction = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
DragAnswer SendDragEnter(CXView& view, QPoint at, const QMimeData& data, Qt::DropActions allowed = kAnyAction);
DragAnswer SendDragMove(CXView& view, QPoint at, const QMimeData& data, Qt::DropActions allowed = kAnyAction);
void SendDragLeave(CXView& view);
DragAnswer SendDrop(CXView& view, QPoint at, const QMimeData& data, Qt::DropActions allowed = kAnyAction);
// Enter at the day, move onto it and drop there.
DragAnswer DropOnDay(CXView& view, const QMimeData& data, int year, int month, int day);
DragAnswer DropOnDay(CXView& view, const std::vector<std::filesystem::path>& paths, int year, int month, int day);

// Puts a drag loop in place for one test: the offscreen platform has none.
class DragLoopScope {
public:
    explicit DragLoopScope(DragLoop loop) : previous_(SetDragLoop(std::move(loop))) {}
    ~DragLoopScope() { SetDragLoop(std::move(previous_)); }
    DragLoopScope(const DragLoopScope&) = delete;
    DragLoopScope& operator=(const DragLoopScope&) = delete;

private:
    DragLoop previous_;
};

}  // namespace veltrin::testing
