// Times what a view does when its off-screen image is stale, for a 1920 x 1080 window:
// rebuild the layout, fill the image with the background and draw the layout into
// it, with thumbnails on 60 days. Each layout is compared with a plain fill of the
// same image.
//
//   render_bench [repetitions]
//
// The monthly view draws into 1920 x 2160 (twice the window's height), the linear
// view into 3840 x 1080 (twice its width), as the views size their images.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "calendar/cal_style.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekday_strip.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"
#include "platform/draw_context.h"

namespace {

using namespace veltrin::bench;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPhotoDays = 60;

// Copies of the readable corpus files, one path per day from 1 March 2007, dated
// onto those days: the 60 cells of the linear row and the first 60 of the column.
bool PutPhotos(veltrin::DayPhotoStore& store, const fs::path& dir) {
    return PlaceCorpusPhotos(dir, {2007, 3, 1}, kPhotoDays, [&](const Day& d, const fs::path& copy) {
        return store.AddPhoto(d.year, d.month, d.day, copy);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = CountArgument(argc, argv, 1, 1, 41);
    PreferOffscreen();
    QGuiApplication app(argc, argv);
    veltrin::CalStyle style;
    {
        QImage window = veltrin::MakeBitmap(1, 1);
        veltrin::DrawContext dc(window);
        style.CreateFonts(dc);
    }
    const QImage strip = veltrin::MakeWeekdayStrip(style);

    veltrin::DayPhotoStore store;
    {
        ScratchFolder photos;
        if (!PutPhotos(store, photos.path())) {
            std::fprintf(stderr, "could not date %d corpus photos from %s\n", kPhotoDays, CorpusFolder().c_str());
            return 1;
        }
    }

    veltrin::CalendarPosition settings;
    settings.year = 2007;
    settings.month = 3;
    settings.day = 1;
    const veltrin::Rect client{0, 0, kWidth, kHeight};

    veltrin::MonthlyCalendar monthly(store, settings, style);
    const veltrin::Rect tallArea{0, 0, kWidth, 2 * kHeight};
    QImage tall = veltrin::MakeBitmap(tallArea.right, tallArea.bottom);
    veltrin::DailyCalendar linear(store, settings, style);
    linear.weekdayStrip = &strip;
    const veltrin::Rect flatArea{0, 0, 2 * kWidth, kHeight};
    QImage flat = veltrin::MakeBitmap(flatArea.right, flatArea.bottom);

    const auto fill = [](QImage& image, const veltrin::Rect& area) {
        veltrin::DrawContext dc(image);
        dc.FillRect(area, veltrin::kWhite);
    };
    const auto monthlyFrame = [&] {
        monthly.Rebuild(client, tallArea);
        veltrin::DrawContext dc(tall);
        dc.FillRect(tallArea, veltrin::kWhite);
        monthly.Draw(dc);
    };
    const auto linearFrame = [&] {
        linear.Rebuild(client, flatArea);
        veltrin::DrawContext dc(flat);
        dc.FillRect(flatArea, veltrin::kWhite);
        linear.Draw(dc);
    };

    // One untimed round warms the glyph caches, as the first paint of a view does.
    monthlyFrame();
    linearFrame();
    std::vector<double> tallFill, tallFrame, flatFill, flatFrame;
    for (int i = 0; i < repetitions; ++i) {
        tallFill.push_back(MillisecondsOf([&] { fill(tall, tallArea); }));
        tallFrame.push_back(MillisecondsOf(monthlyFrame));
        flatFill.push_back(MillisecondsOf([&] { fill(flat, flatArea); }));
        flatFrame.push_back(MillisecondsOf(linearFrame));
    }

    std::printf("%d repetitions, thumbnails on %d days, window %d x %d\n", repetitions, kPhotoDays, kWidth, kHeight);
    std::printf("%-40s %10s %10s %8s\n", "", "fill ms", "frame ms", "ratio");
    const auto row = [](const char* name, const std::vector<double>& f, const std::vector<double>& r) {
        const double fillMs = Median(f), frameMs = Median(r);
        std::printf("%-40s %10.2f %10.2f %8.1f\n", name, fillMs, frameMs, frameMs / fillMs);
    };
    row("monthly, 1920 x 2160", tallFill, tallFrame);
    row("linear, 3840 x 1080", flatFill, flatFrame);
    std::printf("one 60 Hz frame is 16.7 ms\n");
    return 0;
}
