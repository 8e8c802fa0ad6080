#include "calendar/cal_style.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

#include "core/dates.h"

namespace veltrin {
namespace {

// The calendar was designed around a humanist sans and a black-weight display
// face. DejaVu Sans ships with every Linux desktop; where it is missing,
// fontconfig hands the request to the default sans face.
const QString kPlainFace = QStringLiteral("DejaVu Sans");
const QString kHeavyFace = QStringLiteral("DejaVu Sans");
// Asking for black picks the heaviest weight the face has installed.
constexpr int kHeavyWeight = 900;

constexpr int kStartHeight = -64;
constexpr int kTargetAscent = 58;

}  // namespace

CalStyle::CalStyle() {
    pens[0].Create(Pen{Rgb(255, 220, 255)});
    pens[1].Create(Pen{Rgb(255, 255, 189)});
    pens[2].Create(Pen{Rgb(126, 114, 98)});
    pens[3].Create(Pen{Rgb(0, 0, 0)});
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    todayColor = Rgb(highlight.red(), highlight.green(), highlight.blue());
}

Font LargeNameFont(int height) {
    return Font::FromDefaultGui(kHeavyFace, height, kHeavyWeight);
}

int FitLargeNameFont(DrawContext& dc, int targetAscent) {
    int height = kStartHeight;
    dc.SelectFont(LargeNameFont(height));
    int ascent = dc.Ascent();
    int prev = 0;
    while (std::abs(ascent - targetAscent) > 1) {
        const int step = std::abs(height - prev) / 2;
        // Some fonts jump over the target; a step of 0 would never move again.
        if (step == 0) break;
        prev = height;
        // A height closer to zero is a smaller font.
        height += ascent > targetAscent ? step : -step;
        dc.SelectFont(LargeNameFont(height));
        ascent = dc.Ascent();
    }
    return height;
}

QString MonthName(int month) {
    return QString::fromStdString(Locale().monthNames[static_cast<std::size_t>(month - 1)]);
}

QString MonthTitle(int year, int month) { return MonthName(month) + QLatin1Char(' ') + QString::number(year); }

int MonthNameSpacing(SideBearings bearings, int longestNameWidth) {
    const int fromBearings = (bearings.left + bearings.right) / -3;
    if (longestNameWidth <= 0) return fromBearings;
    const int W = longestNameWidth;
    return std::min(fromBearings, -1 - (W - 454) / W);
}

void CalStyle::CreateFonts(DrawContext& dc) {
    const int uiWeight = Font::DefaultGuiWeight();
    fonts[0].Create(Font::FromDefaultGui(kPlainFace, 22, uiWeight));
    fonts[1].Create(Font::FromDefaultGui(kPlainFace, 14, Font::kBold));
    fonts[2].Create(Font::FromDefaultGui(kPlainFace, 18, Font::kBold));
    const int height = FitLargeNameFont(dc, kTargetAscent);
    fonts[3].Create(LargeNameFont(height));
    const SideBearings bearings = dc.CharBearings(QChar(0));
    const int width = dc.TextWidth(QString::fromStdString(Locale().longestMonthName));
    monthNameSpacing = MonthNameSpacing(bearings, width);
}

}  // namespace veltrin
