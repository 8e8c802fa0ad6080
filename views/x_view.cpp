#include "views/x_view.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <utility>

#include "calendar/cal_day.h"
#include "photos/day_photo_store.h"
#include "platform/drag_loop.h"
#include "res/commands.h"
#include "views/calendar_scroll.h"
#include "views/date_mark_tip.h"
#include "views/drop_files.h"

namespace veltrin {
namespace {

const QColor kDropFrameColor = QColor(204, 51, 51);

Point ToPoint(QPoint p) { return {p.x(), p.y()}; }
CalendarDay DayOf(const CalDay& cell) { return CalendarDay{cell.year, cell.month, cell.day}; }
CalendarDay DayOf(DayKey key) {
    return CalendarDay{static_cast<int>(key >> 16), static_cast<int>(key >> 8 & 0xFF), static_cast<int>(key & 0xFF)};
}

// The wheel's turn in eighths of a degree: the vertical angle, else the horizontal
// one; where a touchpad gives only pixels, those; 0 for none.
int WheelDelta(const QWheelEvent& event) {
    const QPoint angle = event.angleDelta();
    if (!angle.isNull()) return angle.y() != 0 ? angle.y() : angle.x();
    const QPoint pixels = event.pixelDelta();
    return pixels.y() != 0 ? pixels.y() : pixels.x();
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
    // One action per step key; only while this view has the focus, so the hidden view
    // never takes the other's keys.
    for (const Accelerator& key : kStepKeys) {
        if (std::ranges::find(stepCommands_, key.command) == stepCommands_.end()) continue;
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key.modifiers | key.key));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, command = key.command] { OnCommand(command); });
        addAction(action);
    }
    // The keyboard's way to the menus. The context-menu event a platform may send for the
    // menu key as well stops at the policy above, so the key opens one menu.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::ShiftModifier | Qt::Key_F10)}) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this] { Guarded([this] { OnMenuKey(); }); });
        addAction(action);
    }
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

void CXView::ShowDay(const CalendarDay& day) {
    Guarded([&] {
        scroll_->ShowDay(day);
        update();
    });
}

int CXView::scrollOffset() const { return scroll_->scrollOffset; }

void CXView::SetBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        pendingDrag_.reset();
        dragTimer_.stop();
    }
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
    emit scrolled();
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
    // In logical pixels; the buffer holds ratio times as many device pixels each way.
    const qreal ratio = buffer.devicePixelRatio();
    const QRect logical(0, 0, qRound(buffer.width() / ratio), qRound(buffer.height() / ratio));
    const QRect available = wanted.intersected(logical);
    if (available != wanted) painter.fillRect(target, QColor::fromRgb(kWindowBackground.Argb()));
    if (available.isEmpty()) return;
    const QRect at(target.topLeft() + (available.topLeft() - wanted.topLeft()), available.size());
    painter.drawImage(QRectF(at), buffer,
                      QRectF(available.x() * ratio, available.y() * ratio, available.width() * ratio,
                             available.height() * ratio));
}

bool CXView::SyncPixelRatio() {
    if (!scroll_->SetPixelRatio(devicePixelRatioF())) return false;
    PixelRatioChanged(devicePixelRatioF());
    return true;
}

void CXView::DrawDropFrame(QPainter& painter) const {
    if (dropTarget) FrameRect(painter, scroll_->DropFrame(*dropTarget), kDropFrameColor);
}

// --- Files dragged over the view ---

void CXView::OnDragEnter(QDragEnterEvent& event) {
    event.ignore();
    droppedPaths.clear();
    if (busy_) {
        emit refusedWhileBusy();
        return;
    }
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
    if (!target || paths.empty() || busy_) return;
    // Accepted before the work starts: the source is free at once, and the file work
    // runs beside the event loop.
    event.setDropAction(SafeDropAction(event.possibleActions()));
    event.accept();
    if (dragSource) {
        emit thumbnailMoved(DayOf(*dragSource), DayOf(*target), paths.front());
    } else {
        emit photosDropped(DayOf(*target), paths);
    }
}

// --- A day's photo dragged out ---

bool CXView::StartThumbnailDrag(QPoint p) {
    const CalDay* day = DayAt(ToPoint(p));
    if (!day) return false;
    const DayPhotos* photos = context_.store.FindDay(day->year, day->month, day->day);
    if (!photos || photos->photos.empty()) return false;
    if (busy_) {
        // The press on a photo neither drags it nor scrolls.
        emit refusedWhileBusy();
        return true;
    }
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
    // Never a move: a file manager would take the photo out of its folder, and the
    // calendar would show a photo that is not there.
    RunDragLoop(*drag, Qt::CopyAction | Qt::LinkAction);
    drag->deleteLater();
    SetCursorShape(Qt::ArrowCursor);
}

// --- Tooltips ---

bool CXView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    Guarded([&] { OnToolTip(static_cast<QHelpEvent&>(*event)); });
    return true;
}

// --- Size and wheel ---

void CXView::resizeEvent(QResizeEvent* event) {
    Guarded([&] {
        SyncPixelRatio();
        const QSize size = event->size();
        const SizeChange change = scroll_->Resize(size.width(), size.height());
        if (change == SizeChange::OtherView) {
            emit otherViewNeeded(size.width(), size.height());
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
        if (scroll_->Wheel(delta, event->modifiers().testFlag(Qt::ShiftModifier),
                           event->modifiers().testFlag(Qt::ControlModifier)) > 0) {
            Scrolled();
        }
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
            emit mouseMovedTo(ToPoint(p));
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
    if (const DayPhotos* photos = day ? context_.store.FindDay(day->year, day->month, day->day) : nullptr) {
        // Where a plain click cycles, Ctrl reaches the current photo's menu.
        if (photos->photos.size() >= 2 && !modifiers.testFlag(Qt::ControlModifier)) {
            emit cycleRequested(DayOf(*day), modifiers.testFlag(Qt::ShiftModifier));
        } else {
            emit photoMenuRequested(DayOf(*day), photos->photos.front(), mapToGlobal(p));
        }
        return;
    }
    emit optionsMenuRequested(mapToGlobal(p));
}

void CXView::OnMenuKey() {
    QPoint p = mapFromGlobal(QCursor::pos());
    if (!rect().contains(p)) p = rect().center();
    const CalDay* day = DayAt(ToPoint(p));
    if (const DayPhotos* photos = day ? context_.store.FindDay(day->year, day->month, day->day) : nullptr) {
        emit photoMenuRequested(DayOf(*day), photos->photos.front(), mapToGlobal(p));
        return;
    }
    emit optionsMenuRequested(mapToGlobal(p));
}

void CXView::OnToolTip(QHelpEvent& help) {
    const Point at = ToPoint(help.pos());
    const CalDay* day = DayAt(at);
    const DayPhotos* photos = day ? context_.store.FindDay(day->year, day->month, day->day) : nullptr;
    const PhotoDateCheck* check = photos ? context_.store.DatesOf(photos->photos.front()) : nullptr;
    // The thumbnail fills the cell's inner outline, 7 pixels inside its frame.
    const Rect thumbnail = day ? scroll_->ToWindow(day->rect.Shrunk(7)) : Rect{};
    if (!check || !check->Disagrees() || !thumbnail.Contains(at)) {
        QToolTip::hideText();
        help.ignore();
        return;
    }
    QToolTip::showText(help.globalPos(), DateMarkTip(*check, DayOf(*day), photos->photos.size()), this,
                       QRect(thumbnail.left, thumbnail.top, thumbnail.Width(), thumbnail.Height()));
}

void CXView::OnLButtonDblClk(QPoint p) {
    const CalDay* day = DayAt(ToPoint(p));
    const DayPhotos* photos = day ? context_.store.FindDay(day->year, day->month, day->day) : nullptr;
    if (!photos || photos->photos.empty()) return;
    emit exactTimeRequested(DayOf(*day), photos->photos.front());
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
