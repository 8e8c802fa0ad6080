// The program's resident memory with N camera-size photos on N days, after a scroll
// through all of them in both views.
//
//   memory_bench [--photos N=1000] [--size WxH=468x472] CAMERA.jpg...
//
// The program starts as it does for a user (the application object, its main frame
// shown on the offscreen platform, the window at the given outer size). The photos
// are copies of the given files, taken in turn, each dropped alone on the next day
// from 1 January 2005 through the batch a drop runs, which makes its thumbnail and
// dates it. The window then scrolls with the views' own wheel steps from the first
// day to the last, a repaint after each step: in the view the window's shape chose,
// then, after the window has been reshaped into the other view, back again. VmRSS
// and VmHWM come from /proc/self/status.
#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "bench_support.h"
#include "calendar/cal_day.h"
#include "core/dates.h"
#include "control/photo_controller.h"
#include "photos/day_photo_store.h"
#include "views/calendar_view.h"
#include "views/linear_view.h"
#include "views/x_view.h"

namespace {

using namespace veltrin::bench;

constexpr int kStartYear = 2005;
// The height of the other view's shape: the linear view for a tall window, the
// monthly one for a flat window.
constexpr int kFlatHeight = 250;
constexpr int kTallHeight = 472;

veltrin::DayKey KeyOf(const Day& d) { return veltrin::MakeDayKey(d.year, d.month, d.day); }

// The kernel brings a process's memory counters up to date only now and then, so the
// peak is the highest VmHWM of all readings.
long peakKb = 0;

void Report(const char* when) {
    const long hwm = ProcessStatusKb("VmHWM");
    peakKb = std::max(peakKb, hwm);
    std::printf("%-44s VmRSS %7.1f MB   VmHWM %7.1f MB\n", when, Megabytes(ProcessStatusKb("VmRSS")),
                Megabytes(hwm));
}

void Wheel(veltrin::CXView& view, int delta) {
    const QPoint at(view.width() / 2, view.height() / 2);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// Turns the wheel of the visible view, a repaint after each turn, until the first day
// it shows has reached the day. Returns the number of turns, or -1 when the day
// was not reached.
int ScrollTo(veltrin::CMainFrame& frame, Day target, bool forward) {
    constexpr int kMostTurns = 100000;
    for (int turns = 0; turns < kMostTurns; ++turns) {
        veltrin::CXView& view = frame.ActiveView();
        const veltrin::CalDay* first = view.FirstVisibleDay();
        const veltrin::DayKey key = first ? veltrin::MakeDayKey(first->year, first->month, first->day) : 0;
        if (first && (forward ? key >= KeyOf(target) : key <= KeyOf(target))) return turns;
        Wheel(view, forward ? -120 : 120);
        view.repaint();
        QApplication::processEvents();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    CameraArguments arguments{.photos = 1000, .width = 468, .height = 472};
    if (!ReadCameraArguments(argc, argv, kPhotos | kSize, "usage: memory_bench [--photos N] [--size WxH] CAMERA.jpg...",
                             arguments)) {
        return 2;
    }
    const int photos = arguments.photos;
    const int width = arguments.width;
    const int height = arguments.height;
    const std::vector<fs::path>& masters = arguments.cameras;

    PrepareProgramStart();
    QApplication qt(argc, argv);
    ScratchFolder work;
    const std::vector<fs::path> paths = CopyCameraFiles(masters, work.path(), photos);
    std::printf("%d photos, copies of %zu camera files of about %.1f MB, window %d x %d\n", photos, masters.size(),
                static_cast<double>(fs::file_size(masters.front())) / 1e6, width, height);

    const Day first{kStartYear, 1, 1};
    veltrin::CVeltrinApp app(work.path() / "veltrin.ini");
    app.settings().window.width = width;
    app.settings().window.height = height;
    app.settings().calendar.year = first.year;
    app.settings().calendar.month = first.month;
    app.settings().calendar.day = first.day;
    app.settings().calendar.offset = 0;
    if (!app.InitInstance()) return 1;
    veltrin::CMainFrame& frame = *app.mainFrame();
    QApplication::processEvents();
    frame.ActiveView().repaint();
    Report("window shown, no photos");

    // One drop of one photo per day, as a user would drop them, each followed by the
    // repaint the drop asks for.
    Day day = first;
    Day last = first;
    veltrin::PhotoController& controller = app.controller();
    for (int i = 0; i < photos; ++i) {
        const fs::path& photo = paths[static_cast<std::size_t>(i)];
        if (!controller.DropPhotos({day.year, day.month, day.day}, {photo})) return 1;
        RunEventLoopUntil([&] { return !controller.Busy(); });
        if (!app.store().FindDay(day.year, day.month, day.day)) {
            std::fprintf(stderr, "%s was not updated: %s\n", photo.c_str(), frame.Hints().Text().toUtf8().constData());
            return 1;
        }
        frame.ActiveView().InvalidateBuffer();
        frame.ActiveView().repaint();
        QApplication::processEvents();
        last = day;
        day = Following(day);
    }
    Report("photos placed, one on each day");

    const bool tall = &frame.ActiveView() == &frame.MonthlyView();
    const char* firstView = tall ? "monthly" : "linear";
    const char* otherView = tall ? "linear" : "monthly";
    int turns = ScrollTo(frame, last, true);
    if (turns < 0) return 1;
    std::printf("%s view: %d wheel turns from the first day to the last\n", firstView, turns);
    Report("after the scroll");

    // The other view takes over when the window changes its shape.
    frame.resize(width, tall ? kFlatHeight : kTallHeight);
    QApplication::processEvents();
    frame.ActiveView().repaint();
    if (&frame.ActiveView() == (tall ? static_cast<veltrin::CXView*>(&frame.MonthlyView()) : &frame.LinearView())) {
        std::fprintf(stderr, "the window kept the %s view\n", firstView);
        return 1;
    }
    turns = ScrollTo(frame, first, false);
    if (turns < 0) return 1;
    std::printf("%s view: %d wheel turns from the last day back to the first\n", otherView, turns);
    Report("after the scroll back in the other view");

    const double rss = Megabytes(ProcessStatusKb("VmRSS"));
    const double peak = Megabytes(peakKb);
    std::printf("resident %.1f MB, peak %.1f MB (goal under 80 MB) %s\n", rss, peak,
                rss < 80 && peak < 80 ? "met" : "MISSED");
    return 0;
}
