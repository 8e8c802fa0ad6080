// The idle hook of a classic message loop, over Qt's event loop.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace veltrin {

// Calls onIdle each time the application's event queue has run empty after events arrived:
// once after a burst of events, and not again until the next event, so an idle program
// sleeps. Painting does not count as an event (a hook that repaints would otherwise call
// itself again), and neither do events sent from inside the callback. Like the classic
// hook it belongs to the main loop: inside a modal loop (a dialog, a menu, a drag) it is
// not called.
class IdleHook : public QObject {
    Q_OBJECT

public:
    explicit IdleHook(std::function<void()> onIdle, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimer();

    std::function<void()> onIdle_;
    QTimer timer_;   // zero interval: times out once the queue has been worked off
    bool inCallback_ = false;
};

}  // namespace veltrin
