// A scroll step of a 1920 x 1080 view, from the event to the end of the repaint it
// asks for, for the monthly and the linear view with thumbnails on 60 days.
//
//   view_bench [steps=400]
//
// Each view is the real widget in a shown top-level window on the offscreen platform.
// A step is one wheel turn (a QWheelEvent sent to the view) or one move of a
// scroll-drag (QTest mouse events, 8 pixels along the scroll axis), followed by a
// synchronous repaint(); the time runs from before the event to the end of the
// repaint. The view's count of layout draws tells the steps that only copied the
// buffer from those that crossed the buffer's end and drew the layout again; both
// are reported. For comparison, the same wheel step is also timed after the buffer
// was made stale by hand, so that every paint draws the layout.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"
#include "platform/draw_context.h"
#include "views/calendar_view.h"
#include "views/linear_view.h"

namespace {

using namespace veltrin::bench;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPhotoDays = 60;
constexpr int kDragStep = 8;

// Copies of the readable corpus photos, one on each day from 1 March 2007.
bool PutPhotos(veltrin::DayPhotoStore& store, const fs::path& folder) {
    return PlaceCorpusPhotos(folder, {2007, 3, 1}, kPhotoDays, [&](const Day& d, const fs::path& copy) {
        return store.AddPhoto(d.year, d.month, d.day, copy);
    });
}

struct Steps {
    std::vector<double> copied;   // the buffer copied as it was
    std::vector<double> redrawn;  // the layout drawn into the buffer again

    std::vector<double> Every() const {
        std::vector<double> every = copied;
        every.insert(every.end(), redrawn.begin(), redrawn.end());
        return every;
    }
};

// One step: the event, then the repaint; sorted by whether the layout was drawn.
void TimeStep(veltrin::CXView& view, Steps& steps, const std::function<void()>& event) {
    const int drawsBefore = view.Scroll().layoutDraws;
    const auto start = Clock::now();
    event();
    view.repaint();
    const double ms = MillisecondsSince(start);
    (view.Scroll().layoutDraws == drawsBefore ? steps.copied : steps.redrawn).push_back(ms);
    // Whatever the step posted (the update() of the scroll) is handled outside the timing.
    QApplication::processEvents();
}

void SendWheel(veltrin::CXView& view, int delta) {
    const QPoint at(kWidth / 2, kHeight / 2);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// A point on the scroll axis's far end where a press starts a scroll-drag, not a
// thumbnail drag: outside every day, or on a day without photos.
QPoint ScrollGrip(veltrin::CXView& view, veltrin::DayPhotoStore& store, bool vertical) {
    for (int across = 10; across < (vertical ? kWidth : kHeight); across += 10) {
        const QPoint p = vertical ? QPoint(across, kHeight - 10) : QPoint(kWidth - 10, across);
        const veltrin::CalDay* day = view.DayAt({p.x(), p.y()});
        if (!day || !store.FindDay(day->year, day->month, day->day)) return p;
    }
    return {};
}

// Presses the left button where the scroll-drag starts; false when the view took the
// press for a thumbnail drag instead.
bool PressToScroll(veltrin::CXView& view, veltrin::DayPhotoStore& store, bool vertical, QPoint& at) {
    at = ScrollGrip(view, store, vertical);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, at);
    return view.cursor == (vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

// Drags the calendar towards later days: the mouse goes from the far end towards
// the near one, and is pressed again at the far end.
bool TimeDragSteps(veltrin::CXView& view, veltrin::DayPhotoStore& store, bool vertical, int count, Steps& steps) {
    const QPoint step = vertical ? QPoint(0, -kDragStep) : QPoint(-kDragStep, 0);
    QPoint at;
    if (!PressToScroll(view, store, vertical, at)) return false;
    for (int i = 0; i < count; ++i) {
        if ((vertical ? at.y() : at.x()) < 2 * kDragStep) {
            QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at);
            if (!PressToScroll(view, store, vertical, at)) return false;
        }
        at += step;
        TimeStep(view, steps, [&] { QTest::mouseMove(&view, at); });
    }
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

void Row(const char* view, const char* step, const std::vector<double>& times) {
    if (times.empty()) {
        std::printf("%-8s %-34s %6d\n", view, step, 0);
        return;
    }
    std::printf("%-8s %-34s %6zu %9.3f %9.3f\n", view, step, times.size(), Median(times), Percentile(times, 90));
}

// Wheel steps, drag steps and stale wheel steps of one view in its shown window,
// then its table rows.
bool Measure(const char* name, QWidget& window, veltrin::CXView& view, veltrin::DayPhotoStore& store, bool vertical,
             int count) {
    window.resize(kWidth, kHeight);
    view.setGeometry(0, 0, kWidth, kHeight);
    window.show();
    QApplication::processEvents();
    if (view.size() != QSize(kWidth, kHeight)) {
        std::fprintf(stderr, "%s: the view is %d x %d\n", name, view.width(), view.height());
        return false;
    }
    view.repaint();  // the first paint draws the layout and sets the scroll limit

    Steps wheel, drag, stale;
    // A few untimed steps warm the caches, as the first scroll of a session does.
    for (int i = 0; i < 3; ++i) TimeStep(view, stale, [&] { SendWheel(view, -120); });
    stale = {};

    const int drawsBefore = view.Scroll().layoutDraws;
    for (int i = 0; i < count; ++i) TimeStep(view, wheel, [&] { SendWheel(view, -120); });
    if (!TimeDragSteps(view, store, vertical, count, drag)) {
        std::fprintf(stderr, "%s: the press started no scroll-drag\n", name);
        return false;
    }
    const int draws = view.Scroll().layoutDraws - drawsBefore;
    for (int i = 0; i < count / 4; ++i) {
        TimeStep(view, stale, [&] {
            view.InvalidateBuffer();
            SendWheel(view, -120);
        });
    }

    Row(name, "wheel, buffer copied", wheel.copied);
    Row(name, "wheel, past the buffer's end", wheel.redrawn);
    Row(name, "wheel, every step", wheel.Every());
    Row(name, "drag, buffer copied", drag.copied);
    Row(name, "drag, past the buffer's end", drag.redrawn);
    Row(name, "drag, every step", drag.Every());
    Row(name, "wheel, buffer made stale by hand", stale.redrawn);
    std::printf("%-8s %d layout draws in %d wheel and drag steps\n", name, draws, 2 * count);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = CountArgument(argc, argv, 1, 10, 400);
    PrepareProgramStart();
    QApplication app(argc, argv);

    veltrin::CalStyle style;
    {
        QImage surface = veltrin::MakeBitmap(1, 1);
        veltrin::DrawContext dc(surface);
        style.CreateFonts(dc);
    }
    veltrin::DayPhotoStore store;
    {
        ScratchFolder photos;
        if (!PutPhotos(store, photos.path())) {
            std::fprintf(stderr, "could not place %d corpus photos\n", kPhotoDays);
            return 1;
        }
    }

    std::printf("window %d x %d, thumbnails on %d days from 1 March 2007, %d steps of each kind\n", kWidth, kHeight,
                kPhotoDays, count);
    std::printf("%-8s %-34s %6s %9s %9s\n", "view", "step", "steps", "median ms", "p90 ms");
    for (const bool monthly : {true, false}) {
        veltrin::CalendarPosition settings;
        settings.year = 2007;
        settings.month = 3;
        settings.day = 1;
        const veltrin::ViewContext context{settings, store, style};
        QWidget window;
        bool measured = false;
        int switches = 0;
        const auto count_switches = [&switches](int, int) { ++switches; };
        if (monthly) {
            veltrin::CCalendarView view(context, &window);
            QObject::connect(&view, &veltrin::CXView::otherViewNeeded, count_switches);
            measured = Measure("monthly", window, view, store, true, count);
        } else {
            veltrin::CLinearView view(context, &window);
            QObject::connect(&view, &veltrin::CXView::otherViewNeeded, count_switches);
            measured = Measure("linear", window, view, store, false, count);
        }
        if (!measured) return 1;
        if (switches != 0) std::printf("(the view asked %d times for the other view)\n", switches);
    }
    return 0;
}
