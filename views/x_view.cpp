#include "views/x_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <utility>

#include "calendar/cal_day.h"
#include "core/messages.h"
#include "core/settings.h"
#include "photos/date_stamp_batch.h"
#include "photos/day_photo_store.h"
#include "platform/drag_loop.h"
#include "views/calendar_scroll.h"
#include "views/date_time_dialog.h"
#include "views/drop_files.h"

namespace veltrin {
namespace {

const QColor kDropFrameColor = QColor(204, 51, 51);

Point ToPoint(QPoint p) { return {p.x(), p.y()}; }
DayKey KeyOf(const CalDay& cell) { return MakeDayKey(cell.year, cell.month, cell.day); }

// The wheel's turn: the vertical delta, else the horizontal one; 0 for none.
int WheelDelta(const QWheelEvent& event) {
    const QPoint delta = event.angleDelta();
    return delta.y() != 0 ? delta.y() : delta.x();
}

// A one-pixel frame just inside the rectangle.
void FrameRect(QPainter& painter, const Rect& r, const QColor& colour) {
    if (r.IsEmpty()) return;
    painter.fillRect(QRect(r.left, r.top, r.Width(), 1), colour);
    painter.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), colour);
    painter.fillRect(QRect(r.left, r.top, 1, r.Height()), colour);
    painter.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), colour);
}

}  // namespace

CXView::CXView(const ViewContext& context, std::unique_ptr<CalendarScroll> scroll, const StepCommands& stepCommands,
               QWidget* parent)
    : QWidget(parent), context_(context), scroll_(std::move(scroll)), stepCommands_(stepCommands) {
    // Every paint covers the whole client area: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setMouseTracking(true);
    // The right button's release is the view's own; no context menu event reaches the frame.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setCursor(cursor);
    dragTimer_.setSingleShot(true);
    connect(&dragTimer_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (pendingDrag_) RunThumbnailDrag();
        });
    });
    // A rebuilt layout has new cells: the framed one is gone until the next drag move.
    scroll_->onRelayout = [this] { dropTarget = nullptr; };
}

CXView::~CXView() = default;

CalDay* CXView::DayAt(Point p) { return scroll_->DayAt(p); }

void CXView::InvalidateBuffer() { scroll_->bufferValid = false; }

void CXView::InvalidateDay(const Rect& layout) {
    const Rect r = scroll_->ToWindow(layout);
    update(r.left, r.top, r.Width(), r.Height());
}

bool CXView::OnCommand(int command) {
    const auto found = std::ranges::find(stepCommands_, command);
    if (found == stepCommands_.end()) return false;
    const auto step = static_cast<ScrollStep>(found - stepCommands_.begin());
    Guarded([&] {
        scroll_->Step(step);
        Scrolled();
    });
    return true;
}

const CalDay* CXView::FirstVisibleDay() const { return scroll_->FirstVisibleDay(); }

int CXView::scrollOffset() const { return scroll_->scrollOffset; }

BatchContext CXView::Batch() const {
    return {context_.store, context_.settings, context_.report, context_.host, context_.undo};
}

void CXView::Guarded(const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (const std::exception& error) {
        Recover(error.what());
    } catch (...) {
        Recover("unknown failure");
    }
}

void CXView::Recover(const char* what) noexcept {
    try {
        qWarning("Veltrin calendar view: %s", what);
        pendingDrag_.reset();
        dragTimer_.stop();
        scrollDragging_ = false;
        dropTarget = nullptr;
        SetCursorShape(Qt::ArrowCursor);
        InvalidateBuffer();
        update();
    } catch (...) {
    }
}

void CXView::Scrolled() {
    update();
    context_.host.RetireHint(kHintScroll);
}

void CXView::PaintGuarded(QPainter& painter, const std::function<void()>& paint) noexcept {
    try {
        paint();
    } catch (const std::exception& error) {
        // No repaint from here: a layout that cannot be drawn would ask for one forever.
        qWarning("Veltrin calendar view: %s", error.what());
        painter.fillRect(rect(), QColor::fromRgb(kWindowBackground.Argb()));
    } catch (...) {
        painter.fillRect(rect(), QColor::fromRgb(kWindowBackground.Argb()));
    }
}

void CXView::SetCursorShape(Qt::CursorShape shape) {
    cursor = shape;
    setCursor(shape);
}

void CXView::CopyBuffer(QPainter& painter, const QRect& target, QPoint source) const {
    const QImage& buffer = scroll_->buffer;
    const QRect wanted(source, target.size());
    const QRect available = wanted.intersected(buffer.rect());
    if (available != wanted) painter.fillRect(target, QColor::fromRgb(kWindowBackground.Argb()));
    if (available.isEmpty()) return;
    painter.drawImage(target.topLeft() + (available.topLeft() - wanted.topLeft()), buffer, available);
}

void CXView::DrawDropFrame(QPainter& painter) const {
    if (dropTarget) FrameRect(painter, scroll_->DropFrame(*dropTarget), kDropFrameColor);
}

// --- Files dragged over the view ---

void CXView::OnDragEnter(QDragEnterEvent& event) {
    event.ignore();
    droppedPaths.clear();
    droppedPaths = DroppedJpegPaths(*event.mimeData());
    if (droppedPaths.empty()) return;
    event.setDropAction(SafeDropAction(event.possibleActions()));
    event.accept();
}

void CXView::OnDragOver(QDragMoveEvent& event) {
    event.ignore();
    if (droppedPaths.empty()) return;
    CalDay* day = DayAt(ToPoint(event.position().toPoint()));
    if (day != dropTarget) {
        if (dropTarget) InvalidateDay(dropTarget->rect);
        dropTarget = day;
        if (day) InvalidateDay(day->rect);
    }
    if (!day) return;
    event.setDropAction(SafeDropAction(event.possibleActions()));
    event.accept();
}

void CXView::OnDragLeave() {
    if (!dropTarget) return;
    InvalidateDay(dropTarget->rect);
    dropTarget = nullptr;
}

void CXView::OnDrop(QDropEvent& event) {
    event.ignore();
    const CalDay* target = dropTarget ? dropTarget : DayAt(ToPoint(event.position().toPoint()));
    std::vector<std::filesystem::path> paths = std::exchange(droppedPaths, {});
    dropTarget = nullptr;
    update();
    if (!target || paths.empty()) return;

    const int year = target->year;
    const int month = target->month;
    const int day = target->day;
    if (dragSource == KeyOf(*target)) {
        // A photo dropped back on the day it was dragged from.
        ShowUpdatedCount(context_.host, 0);
        return;
    }
    const bool ownThumbnail = dragSource.has_value();
    DateStampBatch(Batch(), year, month, day, paths);
    // The batch's messages paint the hint bar at once, and the window's pending
    // repaint with it, from the image before the drop: ask for one more.
    InvalidateBuffer();
    update();
    if (ownThumbnail) context_.host.RetireHint(kHintDragPhoto);
    event.setDropAction(SafeDropAction(event.possibleActions()));
    event.accept();
}

// --- A day's photo dragged out ---

bool CXView::StartThumbnailDrag(QPoint p) {
    const CalDay* day = DayAt(ToPoint(p));
    if (!day) return false;
    const DayPhotos* photos = context_.store.FindDay(day->year, day->month, day->day);
    if (!photos || photos->photos.empty()) return false;
    pendingDrag_ = PendingDrag{p, photos->photos.front(), day->year, day->month, day->day};
    dragTimer_.start(QApplication::startDragTime());
    return true;
}

void CXView::RunThumbnailDrag() {
    dragTimer_.stop();
    const PendingDrag pending = *std::exchange(pendingDrag_, std::nullopt);
    droppedPaths = {pending.photo};

    auto* drag = new QDrag(this);
    drag->setMimeData(BuildDropFiles(droppedPaths).release());
    if (const DayPhotos* photos = context_.store.FindDay(pending.year, pending.month, pending.day);
        photos && !photos->thumbnail.isNull()) {
        drag->setPixmap(QPixmap::fromImage(photos->thumbnail));
    }

    // The view's own drops run inside the loop and know the drag by its source day.
    struct SourceScope {
        std::optional<DayKey>& source;
        ~SourceScope() { source.reset(); }
    } scope{dragSource};
    dragSource = MakeDayKey(pending.year, pending.month, pending.day);
    RunDragLoop(*drag, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    drag->deleteLater();
    SetCursorShape(Qt::ArrowCursor);
}

// --- Size and wheel ---

void CXView::resizeEvent(QResizeEvent* event) {
    Guarded([&] {
        const QSize size = event->size();
        const SizeChange change = scroll_->Resize(size.width(), size.height());
        if (change == SizeChange::OtherView) {
            context_.host.SwitchView(size.width(), size.height());
        } else if (change == SizeChange::Relaid) {
            update();
        }
    });
}

void CXView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int delta = WheelDelta(*event);
    if (delta == 0) return;  // the end of a touchpad gesture, no turn
    Guarded([&] {
        scroll_->Wheel(delta, event->modifiers().testFlag(Qt::ShiftModifier),
                       event->modifiers().testFlag(Qt::ControlModifier));
        Scrolled();
    });
}

// --- Mouse ---

int CXView::ScrollAxis(QPoint p) const { return scroll_->Axis() == Qt::Vertical ? p.y() : p.x(); }

Qt::CursorShape CXView::ScrollCursor() const {
    return scroll_->Axis() == Qt::Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

void CXView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Guarded([&] {
        const QPoint p = event->position().toPoint();
        if (StartThumbnailDrag(p)) return;
        // A scroll-drag: Qt keeps sending the moves here until the button is released.
        Scroll().StartDrag(ScrollAxis(p));
        scrollDragging_ = true;
        SetCursorShape(ScrollCursor());
    });
}

void CXView::mouseMoveEvent(QMouseEvent* event) {
    Guarded([&] {
        const QPoint p = event->position().toPoint();
        if (pendingDrag_) {
            if ((p - pendingDrag_->press).manhattanLength() >= QApplication::startDragDistance()) RunThumbnailDrag();
            return;
        }
        if (scrollDragging_ && event->buttons().testFlag(Qt::LeftButton)) {
            SetCursorShape(ScrollCursor());
            Scroll().DragTo(ScrollAxis(p));
            Scrolled();
            return;
        }
        if (event->buttons() == Qt::NoButton) {
            SetCursorShape(Qt::ArrowCursor);
            context_.host.SetLastMousePoint(ToPoint(p));
        }
    });
}

void CXView::mouseReleaseEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) {
            // A release before the drag started is a plain click: nothing happens.
            pendingDrag_.reset();
            dragTimer_.stop();
            scrollDragging_ = false;
            SetCursorShape(Qt::ArrowCursor);
        } else if (event->button() == Qt::RightButton) {
            OnRButtonUp(event->modifiers(), event->position().toPoint());
        }
    });
}

void CXView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Guarded([&] { OnLButtonDblClk(event->position().toPoint()); });
}

void CXView::OnRButtonUp(Qt::KeyboardModifiers modifiers, QPoint p) {
    const CalDay* day = DayAt(ToPoint(p));
    if (DayPhotos* photos = day ? context_.store.FindDay(day->year, day->month, day->day) : nullptr) {
        if (photos->photos.size() < 2) return;
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            context_.store.CycleBackward(*photos);
        } else {
            context_.store.CycleForward(*photos);
        }
        InvalidateBuffer();
        update();
        context_.host.RetireHint(kHintCycle);
        return;
    }
    context_.host.ShowOptionsMenu(mapToGlobal(p));
    context_.host.RetireHint(kHintSettings);
}

void CXView::OnLButtonDblClk(QPoint p) {
    const CalDay* day = DayAt(ToPoint(p));
    const DayPhotos* photos = day ? context_.store.FindDay(day->year, day->month, day->day) : nullptr;
    if (!photos || photos->photos.empty()) return;
    // The cell and the store entry may change while the dialog is open.
    const std::filesystem::path photo = photos->photos.front();
    const int year = day->year;
    const int month = day->month;
    const int dayOfMonth = day->day;

    DateTimeDialog dialog(photo, year, month, dayOfMonth, ReadPhotoTime(photo), this);
    if (dialog.exec() != QDialog::Accepted) return;
    DateStampBatch(Batch(), year, month, dayOfMonth, {photo}, dialog.Chosen());
    InvalidateBuffer();
    update();
    context_.host.RetireHint(kHintExactTime);
}

// --- Qt's drag events ---

void CXView::dragEnterEvent(QDragEnterEvent* event) {
    Guarded([&] { OnDragEnter(*event); });
}

void CXView::dragMoveEvent(QDragMoveEvent* event) {
    Guarded([&] { OnDragOver(*event); });
}

void CXView::dragLeaveEvent(QDragLeaveEvent*) {
    Guarded([&] { OnDragLeave(); });
}

void CXView::dropEvent(QDropEvent* event) {
    Guarded([&] { OnDrop(*event); });
}

}  // namespace veltrin
