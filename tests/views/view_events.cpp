/*
 * Plays the part of the window system for view tests: it shows a view in a frame, finds where a
 * day is drawn, renders the view to an image and sends it drag and drop events. The events go
 * straight to the view with sendEvent, so its answer can be read as soon as the call returns.
 * Points are in view coordinates, and CentreOfDay supplies them for a day that is on screen.
 */
#include "view_events.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include "calendar/cal_day.h"
#include "views/calendar_scroll.h"
#include "views/x_view.h"

namespace veltrin::testing {
namespace {

// Enter and move events derive from QDropEvent, so one template reads the action from all three. A
// leave event has no action and is sent without it.
template <class Event>
DragAnswer Deliver(CXView& view, Event& event) {
    QApplication::sendEvent(&view, &event);
    return {event.isAccepted(), event.dropAction()};
}

}  // namespace

void TestFrame::Show(CXView& view, int width, int height) {
    widget.resize(width, height);
    view.setGeometry(0, 0, width, height);
    widget.show();
    // Pending resize events reach the views when the frame is shown.
    QApplication::processEvents();
}

// Probes the view every 16 pixels, so a visible part of a cell at least that wide and high is hit.
// The centre is that of the whole cell: window rectangle (198, 21, 263, 86) gives (230, 53). A day
// not found fails the test but still returns (0, 0).
QPoint CentreOfDay(CXView& view, int year, int month, int day) {
    for (int y = 0; y < view.height(); y += 16) {
        for (int x = 0; x < view.width(); x += 16) {
            const CalDay* cell = view.DayAt({x, y});
            if (!cell || cell->year != year || cell->month != month || cell->day != day) continue;
            const Rect r = view.Scroll().ToWindow(cell->rect);
            return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
    }
    ADD_FAILURE() << "the view does not show " << year << '-' << month << '-' << day;
    return {};
}

// One fixed pixel format makes images comparable whatever the platform's pixmap format is.
QImage Grab(CXView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

std::unique_ptr<QMimeData> FileDrag(const std::vector<std::filesystem::path>& paths) {
    QList<QUrl> urls;
    for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// The event keeps a pointer to the data, which the caller must keep alive during the call.
DragAnswer SendDragEnter(CXView& view, QPoint at, const QMimeData& data, Qt::DropActions allowed) {
    QDragEnterEvent event(at, allowed, &data, Qt::LeftButton, Qt::NoModifier);
    return Deliver(view, event);
}

DragAnswer SendDragMove(CXView& view, QPoint at, const QMimeData& data, Qt::DropActions allowed) {
    QDragMoveEvent event(at, allowed, &data, Qt::LeftButton, Qt::NoModifier);
    return Deliver(view, event);
}

void SendDragLeave(CXView& view) {
    QDragLeaveEvent event;
    QApplication::sendEvent(&view, &event);
}

DragAnswer SendDrop(CXView& view, QPoint at, const QMimeData& data, Qt::DropActions allowed) {
    QDropEvent event(at, allowed, &data, Qt::LeftButton, Qt::NoModifier);
    return Deliver(view, event);
}

// Sends the events in the order of a real drag. The answers to enter and move are dropped, so the
// result is the drop's own.
DragAnswer DropOnDay(CXView& view, const QMimeData& data, int year, int month, int day) {
    const QPoint at = CentreOfDay(view, year, month, day);
    SendDragEnter(view, at, data);
    SendDragMove(view, at, data);
    return SendDrop(view, at, data);
}

// The temporary drag data lives until the full expression ends, which covers all three events.
DragAnswer DropOnDay(CXView& view, const std::vector<std::filesystem::path>& paths, int year, int month, int day) {
    return DropOnDay(view, *FileDrag(paths), year, month, day);
}

}  // namespace veltrin::testing
