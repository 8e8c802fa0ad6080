/*
 * Runs an IdleHook under real Qt event loops and counts its callbacks to pin down when they come.
 * Timers post bursts of events, a Receiver handles them, and the test compares idle counts taken
 * at different moments. The cases cover the first idle moment, one quiet gap per burst, a callback
 * that causes work itself, and a nested modal loop.
 */
#include "platform/idle_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrin {
namespace {

// Runs a real event loop, as the program's main loop, for a while.
void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Calls back for every event of type User it receives.
class Receiver : public QObject {
public:
    explicit Receiver(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        onEvent_();
        return true;
    }

private:
    std::function<void()> onEvent_;
};

void PostBurst(Receiver& to, int events) {
    // postEvent takes ownership of each heap event and just queues it, so the whole burst is
    // waiting before the first one is delivered.
    for (int i = 0; i < events; ++i) QCoreApplication::postEvent(&to, new QEvent(QEvent::User));
}

TEST(AnIdleHook, runsAtTheFirstIdleMomentWithoutWaitingForAnEvent) {
    QCoreApplication::processEvents();   // whatever earlier tests left behind
    int idle = 0;
    IdleHook hook([&] { ++idle; });
    QCoreApplication::processEvents();
    EXPECT_EQ(idle, 1);
}

TEST(AnIdleHook, runsOnceAfterEachBurstOfEvents) {
    int idle = 0;
    IdleHook hook([&] { ++idle; });
    // Each event records the idle count at its delivery, so equal entries within a burst prove
    // that no callback came between its events.
    std::vector<int> idleSeenByEvents;
    Receiver receiver([&] { idleSeenByEvents.push_back(idle); });
    QTimer::singleShot(30, [&] { PostBurst(receiver, 5); });
    QTimer::singleShot(80, [&] { PostBurst(receiver, 5); });
    RunEventLoopFor(150);

    ASSERT_EQ(idleSeenByEvents.size(), 10u);
    // Entries 0 to 4 belong to the burst at 30 ms and 5 to 9 to the one at 80 ms.
    const int beforeFirst = idleSeenByEvents[0], beforeSecond = idleSeenByEvents[5];
    EXPECT_GE(beforeFirst, 1) << "the first idle moment after start";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(idleSeenByEvents[i], beforeFirst) << "no idle call inside a burst";
        EXPECT_EQ(idleSeenByEvents[5 + i], beforeSecond) << "no idle call inside a burst";
    }
    EXPECT_GT(beforeSecond, beforeFirst) << "idle after the first burst";
    EXPECT_GT(idle, beforeSecond) << "idle after the second burst";
}

TEST(AnIdleHook, letsAnIdleProgramSleep) {
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QObject bystander;

    struct Case {
        const char* name;
        std::function<void()> work;   // what the callback does besides counting
    };
    // Work done in the callback can wake the loop, which then falls idle and calls back again;
    // each case tries one way to start such a cycle.
    const Case cases[] = {
        {"nothing", [] {}},
        {"repaints a widget", [&] { widget.repaint(); }},
        {"schedules a repaint", [&] { widget.update(); }},
        {"sends an event", [&] {
             QEvent e(QEvent::User);
             QCoreApplication::sendEvent(&bystander, &e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int idle = 0;
        IdleHook hook([&] {
            ++idle;
            c.work();
        });
        RunEventLoopFor(200);
        EXPECT_GE(idle, 1);
        EXPECT_LE(idle, 5) << "a busy loop calls thousands of times";
    }
}

TEST(AnIdleHook, waitsWhileAModalLoopRuns) {
    int idle = 0;
    IdleHook hook([&] { ++idle; });
    Receiver receiver([] {});
    int atModalStart = -1, atModalEnd = -1;
    QTimer::singleShot(20, [&] {
        // This loop runs inside the timer's callback, so the main loop cannot go on until the
        // modal one quits, about 140 ms after the start. The burst at 200 ms therefore reaches the
        // main loop.
        QEventLoop modal;
        QTimer::singleShot(30, [&] { PostBurst(receiver, 3); });
        QTimer::singleShot(60, [&] { PostBurst(receiver, 3); });
        QTimer::singleShot(120, &modal, &QEventLoop::quit);
        atModalStart = idle;
        modal.exec();
        atModalEnd = idle;
    });
    QTimer::singleShot(200, [&] { PostBurst(receiver, 1); });
    RunEventLoopFor(300);

    // Still -1 if the timer's callback did not run, which would make the next comparison
    // meaningless.
    ASSERT_GE(atModalStart, 0);
    EXPECT_EQ(atModalEnd, atModalStart);
    EXPECT_GT(idle, atModalEnd) << "idle in the main loop again";
}

}  // namespace
}  // namespace veltrin
