// The mark a day cell draws over the thumbnail of a photo whose date fields disagree,
// rendered at the ordinary density and at twice it, and read back pixel by pixel.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calendar/cal_style.h"
#include "calendar/monthly_calendar.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"
#include "photos/thumbnail_maker.h"
#include "render_checks.h"
#include "support/qt_environment.h"

namespace veltrin {
namespace {

using testing::PixelAt;

DateFieldDay Field(const char* name, int month, int day) {
    return {name, PhotoDate{2007, month, day, PhotoDate::Source::DateTime}};
}

// The dates of a photo on 7 March 2007, all of them there or one left elsewhere.
PhotoDates Agreeing() {
    return {PhotoDate{2007, 3, 7, PhotoDate::Source::DateTimeOriginal},
            {Field("DateTimeOriginal", 3, 7), Field("file time", 3, 7)}};
}
PhotoDates Stale() {
    return {PhotoDate{2007, 3, 7, PhotoDate::Source::DateTimeOriginal},
            {Field("DateTimeOriginal", 3, 7), Field("file time", 11, 2)}};
}

// March 2007 in the monthly layout, drawn into an image of the given density.
struct MarchAt {
    explicit MarchAt(double r) : ratio(r) {
        settings.year = 2007;
        settings.month = 3;
        settings.day = 1;
        store.SetThumbnailRatio(ratio);
        calendar.Rebuild({0, 0, 600, 400}, {0, 0, 600, 800});
    }
    void Place(const std::filesystem::path& photo, std::optional<PhotoDates> dates) {
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(photo, thumbnail, ratio));
        store.PlacePhoto({2007, 3, 7}, photo, thumbnail, std::move(dates));
    }
    QImage Render() {
        QImage image = MakeBitmap(calendar.area.right, calendar.area.bottom, ratio);
        DrawContext dc(image);
        calendar.Draw(dc);
        return image;
    }
    const CalDay& Seventh() const { return calendar.months[0].cells[6]; }

    double ratio;
    CalendarPosition settings;
    DayPhotoStore store;
    MonthlyCalendar calendar{store, settings, testing::TestStyle()};
};

// Every device pixel of a logical pixel.
bool AllDevicePixels(const QImage& image, double ratio, int x, int y, Color colour) {
    const int n = qRound(ratio);
    for (int dy = 0; dy < n; ++dy) {
        for (int dx = 0; dx < n; ++dx) {
            if (PixelAt(image, x * n + dx, y * n + dy) != colour) return false;
        }
    }
    return true;
}

// The corner the mark covers, in logical pixels: its rows and the black pixel in front
// of each, in the top right corner of the 49 pixels of thumbnail inside the outline.
Rect MarkCorner(const CalDay& cell) {
    const Rect inner = cell.rect.Shrunk(7);
    const int right = inner.left + 1 + 49;
    return {right - kDateMarkSize - 1, inner.top + 1, right, inner.top + 1 + kDateMarkSize};
}

// The triangle in the warning colour, each row edged in black on its left.
bool ShowsTheMark(const QImage& image, double ratio, const CalDay& cell) {
    const Rect corner = MarkCorner(cell);
    for (int row = 0; row < kDateMarkSize; ++row) {
        const int y = corner.top + row;
        const int left = corner.right - (kDateMarkSize - row);
        if (!AllDevicePixels(image, ratio, left - 1, y, kBlack)) return false;
        for (int x = left; x < corner.right; ++x) {
            if (!AllDevicePixels(image, ratio, x, y, kDateMarkColor)) return false;
        }
    }
    return true;
}

TEST(TheDateMark, coversOnlyTheThumbnailsCornerOfAPhotoWhoseDatesDisagreeAtEitherDensity) {
    ::veltrin::testing::TempDir dir;
    const auto photo = dir / "photo.jpg";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE("device pixel ratio " + std::to_string(ratio));
        MarchAt march(ratio);
        march.Place(photo, Agreeing());
        const QImage agreeing = march.Render();
        march.Place(photo, Stale());
        const QImage stale = march.Render();
        testing::SavePng(stale, "date-mark-" + std::to_string(qRound(ratio)) + "x.png");

        ASSERT_FALSE(ShowsTheMark(agreeing, ratio, march.Seventh()));
        EXPECT_TRUE(ShowsTheMark(stale, ratio, march.Seventh()));
        // Nothing else changed: the number, the outline, the rest of the picture.
        const Rect corner = MarkCorner(march.Seventh());
        const int n = qRound(ratio);
        int changed = 0;
        for (int y = 0; y < stale.height(); ++y) {
            for (int x = 0; x < stale.width(); ++x) {
                if (stale.pixel(x, y) == agreeing.pixel(x, y)) continue;
                ++changed;
                ASSERT_TRUE(corner.Contains({x / n, y / n})) << "changed at device pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_GT(changed, 0);
    }
}

TEST(TheDateMark, keepsClearOfEveryDaysNumberAndItsShadow) {
    MarchAt march(1.0);
    const QSize size(march.calendar.area.right, march.calendar.area.bottom);
    for (const CalDay& cell : march.calendar.months[0].cells) {
        if (cell.day == 0) continue;
        const Rect ink = testing::InkBox(testing::LabelMask(cell, size), cell.rect, kWhite);
        ASSERT_FALSE(ink.IsEmpty()) << cell.day;
        EXPECT_LT(ink.right + 1, MarkCorner(cell).left) << cell.day;
    }
}

TEST(TheDateMark, followsTheDaysCurrentPhoto) {
    ::veltrin::testing::TempDir dir;
    const auto stale = dir / "stale.jpg", agreeing = dir / "agreeing.jpg", unread = dir / "unread.jpg";
    for (const auto& p : {stale, agreeing, unread}) std::filesystem::copy_file(testing::CorpusDir() / "nikon-e950.jpg", p);
    MarchAt march(1.0);
    march.Place(stale, Stale());
    march.Place(agreeing, Agreeing());
    march.Place(unread, std::nullopt);
    DayPhotos* seventh = march.store.FindDay(2007, 3, 7);
    ASSERT_NE(seventh, nullptr);
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        shown.push_back(seventh->photos.front().stem().string() +
                        (ShowsTheMark(march.Render(), 1.0, march.Seventh()) ? " marked" : ""));
        march.store.CycleForward(*seventh);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"unread", "agreeing", "stale marked"}));
}

}  // namespace
}  // namespace veltrin
