#include "platform/idle_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <utility>

namespace veltrin {

namespace {

bool IsPainting(QEvent::Type type) {
    return type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater;
}

}  // namespace

IdleHook::IdleHook(std::function<void()> onIdle, QObject* parent) : QObject(parent), onIdle_(std::move(onIdle)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleHook::OnTimer);
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    // The first idle moment after start counts too.
    timer_.start(0);
}

bool IdleHook::eventFilter(QObject*, QEvent* event) {
    // The timer's own event arrives while it is still active, so it re-arms nothing.
    if (!inCallback_ && !IsPainting(event->type()) && !timer_.isActive()) timer_.start(0);
    return false;
}

void IdleHook::OnTimer() {
    // The main loop is level 1 (level 0 when events are processed by hand); a modal loop
    // runs above it. An idle moment inside it is let pass; the next event arms the timer.
    if (QThread::currentThread()->loopLevel() > 1) return;
    struct Mark {
        bool& flag;
        explicit Mark(bool& f) : flag(f) { flag = true; }
        ~Mark() { flag = false; }
    } mark(inCallback_);
    onIdle_();
}

}  // namespace veltrin
