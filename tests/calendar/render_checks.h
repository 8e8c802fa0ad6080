// Checks on rendered layouts: what a day cell must look like, and the photos a
// rendering test puts on the calendar.
#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "photos/day_photo_store.h"
#include "pixels.h"
#include "support/temp_dir.h"
#include "support/qt_environment.h"

namespace veltrin::testing {

// The label alone, white on black, where the cell writes it: the oracle for which
// pixels of a cell are the number and which its shadow.
inline QImage LabelMask(const CalDay& cell, QSize size) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    DrawContext dc(mask);
    dc.SelectFont(*TestStyle().fonts[2].handle);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(kWhite);
    dc.SetTextAlign(HAlign::Left, VAlign::Top);
    dc.TextOut(cell.rect.left + 11, cell.rect.top + 9, cell.label);
    return mask;
}

// One row of a hit-test table: a point and the day that must answer (day 0: none).
struct HitCase {
    const char* name;
    Point p;
    int month, day;
};

inline void ExpectHits(CalObj& layout, const std::vector<HitCase>& cases) {
    for (const HitCase& c : cases) {
        const CalObj* hit = layout.HitTest(c.p);
        if (c.day == 0) {
            EXPECT_EQ(hit, nullptr) << c.name;
            continue;
        }
        const auto* day = dynamic_cast<const CalDay*>(hit);
        ASSERT_NE(day, nullptr) << c.name;
        EXPECT_EQ(day->month, c.month) << c.name;
        EXPECT_EQ(day->day, c.day) << c.name;
    }
}

inline void ExpectFrame(const QImage& image, const Rect& r, Color color, const char* what) {
    for (int x = r.left; x < r.right; ++x) {
        ASSERT_EQ(PixelAt(image, x, r.top), color) << what << " top at x " << x;
        ASSERT_EQ(PixelAt(image, x, r.bottom - 1), color) << what << " bottom at x " << x;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        ASSERT_EQ(PixelAt(image, r.left, y), color) << what << " left at y " << y;
        ASSERT_EQ(PixelAt(image, r.right - 1, y), color) << what << " right at y " << y;
    }
}

// A cell with a photo: the black frame along its rect, an outline in the pen 7
// pixels inside, the thumbnail's first 49 x 49 pixels filling that outline, and the
// number in white over a black shadow one pixel down and right.
inline void ExpectPhotoCell(const QImage& image, const CalDay& cell, const QImage& thumbnail, Color pen) {
    SCOPED_TRACE("photo cell " + cell.label.toStdString());
    ExpectFrame(image, cell.rect, kBlack, "cell frame");
    const Rect inner = cell.rect.Shrunk(7);
    ASSERT_EQ(inner.Width(), 51);
    ExpectFrame(image, inner, pen, "inner outline");
    const QImage mask = LabelMask(cell, image.size());
    int white = 0;
    for (int y = inner.top + 1; y < inner.bottom - 1; ++y) {
        for (int x = inner.left + 1; x < inner.right - 1; ++x) {
            const bool number = PixelAt(mask, x, y) == kWhite;
            const bool shadow = !number && PixelAt(mask, x - 1, y - 1) == kWhite;
            const QRgb t = thumbnail.pixel(x - inner.left - 1, y - inner.top - 1);
            const Color expected = number ? kWhite : shadow ? kBlack : Rgb(qRed(t), qGreen(t), qBlue(t));
            ASSERT_EQ(PixelAt(image, x, y), expected) << "at (" << x << ", " << y << ")";
            white += number;
        }
    }
    EXPECT_GT(white, 10) << "the number shows";
}

// A cell without photos: the black frame, and the number in black from 11 pixels
// right of and 9 below the cell's corner.
inline void ExpectPlainCell(const QImage& image, const CalDay& cell) {
    SCOPED_TRACE("plain cell " + cell.label.toStdString());
    ExpectFrame(image, cell.rect, kBlack, "cell frame");
    const Rect ink = InkBox(image, cell.rect.Shrunk(1), kBlack);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.left, cell.rect.left + 11);
    EXPECT_LE(ink.left, cell.rect.left + 14);
    EXPECT_GE(ink.top, cell.rect.top + 9);
    EXPECT_LT(ink.bottom, cell.rect.top + 9 + 18);
}

struct DatedPhoto {
    int year, month, day;
    const char* corpusFile;
};

// Copies camera files into the folder and dates them onto their days.
inline void PutPhotos(DayPhotoStore& store, const TempDir& dir, const std::vector<DatedPhoto>& photos) {
    for (const DatedPhoto& p : photos) {
        const auto copy = dir / (std::to_string(p.month) + "-" + std::to_string(p.day) + "-" + p.corpusFile);
        std::filesystem::copy_file(CorpusDir() / p.corpusFile, copy, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(store.AddPhoto(p.year, p.month, p.day, copy)) << p.corpusFile;
    }
}

inline void SavePng(const QImage& image, const std::string& name) {
    const auto path = ArtifactDir() / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
}

}  // namespace veltrin::testing
