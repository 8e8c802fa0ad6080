// The "DateTime Properties" dialog: filled from the date that puts the photo on its day
// (exiftool reads the same field as the oracle), its result, and the double-click that
// asks for it.
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/jpeg/jpeg_exif_file.h"
#include "support/temp_dir.h"
#include "view_events.h"
#include "view_world.h"
#include "views/calendar_view.h"
#include "views/date_time_dialog.h"

namespace veltrin {
namespace {

using testing::CopyCameraFiles;
using testing::Grab;
using testing::ReadBytes;
using testing::TempDir;
using testing::TestFrame;
using testing::ViewWorld;


// The time part of the date that puts the photo on its day as exiftool reads it:
// DateTimeOriginal (ExifIFD), else DateTime (IFD0 0x0132, exiftool's ModifyDate), else
// the file's modification time in local time, the first that names a day; empty when
// that one has no time.
QString ExiftoolTime(const std::filesystem::path& photo) {
    QProcess exiftool;
    exiftool.start("exiftool", {"-s3", "-f", "-ExifIFD:DateTimeOriginal", "-IFD0:ModifyDate", "-FileModifyDate",
                                QString::fromStdString(photo.string())});
    if (!exiftool.waitForFinished(30000)) throw std::runtime_error("exiftool cannot be run");
    for (const QString& line : QString::fromUtf8(exiftool.readAllStandardOutput()).split('\n')) {
        const QString date = line.trimmed();
        if (QDate::fromString(date.left(10), "yyyy:MM:dd").isValid()) {
            const QString time = date.section(' ', 1).left(8);
            return QTime::fromString(time, "HH:mm:ss").isValid() ? time : QString();
        }
    }
    return {};
}

QString TimeText(const ChosenTime& t) { return QTime(t.hour, t.minute, t.second).toString("HH:mm:ss"); }

TEST(APhotosTime, isReadFromTheDateThatPutsItOnItsDayAsExiftoolReadsIt) {
    TempDir dir;
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg", "kodak-dc240.jpg", "olympus-d320l.jpg"});
    QImage plain(40, 30, QImage::Format_RGB32);
    plain.fill(Qt::gray);
    ASSERT_TRUE(plain.save(QString::fromStdString((dir / "plain.jpg").string()), "JPEG"));

    for (const auto& photo : photos) {
        const ChosenTime time = ReadPhotoTime(photo);
        const QString oracle = ExiftoolTime(photo);
        EXPECT_EQ(time.known, !oracle.isEmpty()) << photo;
        EXPECT_EQ(TimeText(time), oracle.isEmpty() ? "12:00:00" : oracle) << photo;
    }
    // No Exif block at all: the file time put it on its day, and gives the time.
    const QDateTime modified(QDate(2003, 5, 6), QTime(14, 25, 36));
    QFile plainFile(QString::fromStdString((dir / "plain.jpg").string()));
    ASSERT_TRUE(plainFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(plainFile.setFileTime(modified, QFileDevice::FileModificationTime));
    plainFile.close();
    const ChosenTime plainTime = ReadPhotoTime(dir / "plain.jpg");
    EXPECT_TRUE(plainTime.known);
    EXPECT_EQ(TimeText(plainTime), "14:25:36");
    // No file at all: no time of day.
    const ChosenTime none = ReadPhotoTime(dir / "missing.jpg");
    EXPECT_FALSE(none.known);
    EXPECT_EQ(TimeText(none), "12:00:00");
}

TEST(ADateTimeDialog, showsTheFileTheDayAndTheTimeAndGivesBackWhatIsChosen) {
    DateTimeDialog known("/photos/camera/img_0042.jpg", 2007, 3, 15, {true, 15, 17, 32});
    EXPECT_EQ(known.windowTitle(), "DateTime Properties");
    EXPECT_EQ(known.fileName->text(), "img_0042.jpg");
    EXPECT_EQ(known.date->text(), "15 March 2007");
    EXPECT_TRUE(known.known->isChecked());
    EXPECT_TRUE(known.timeEdit->isEnabled());
    EXPECT_EQ(known.timeEdit->time(), QTime(15, 17, 32));
    EXPECT_EQ(TimeText(known.Chosen()), "15:17:32");

    known.timeEdit->setTime(QTime(8, 30, 15));
    EXPECT_EQ(TimeText(known.Chosen()), "08:30:15");
    known.unknown->click();
    EXPECT_FALSE(known.Chosen().known);
    EXPECT_FALSE(known.timeEdit->isEnabled());

    DateTimeDialog unknown("/photos/old.jpg", 1999, 12, 31, {});
    EXPECT_TRUE(unknown.unknown->isChecked());
    EXPECT_FALSE(unknown.timeEdit->isEnabled());
    EXPECT_EQ(unknown.timeEdit->time(), QTime(12, 0, 0));
    unknown.known->click();
    EXPECT_TRUE(unknown.Chosen().known);
    EXPECT_EQ(TimeText(unknown.Chosen()), "12:00:00");
}

// A double-click on a day: the view asks for the exact time of the day's photo; the
// frame answers with the dialog (tests/window).
TEST(ADoubleClickedDay, asksForTheExactTimeOfItsCurrentPhotoAndOnlyWithOne) {
    TempDir dir;
    ViewWorld world{2007, 3};
    TestFrame frame;
    auto* view = new CCalendarView(world.context, &frame.widget);
    world.Wire(*view);
    frame.Show(*view, 460, 500);
    const auto photo = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
    ASSERT_TRUE(world.store.AddPhoto(2007, 3, 22, photo));
    view->InvalidateBuffer();
    Grab(*view);

    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, testing::CentreOfDay(*view, 2007, 3, 21));
    QTest::mouseRelease(view, Qt::LeftButton);
    EXPECT_TRUE(world.host.exactTimes.empty()) << "a day without photos";
    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 22);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(world.host.exactTimes.size(), 1u);
    EXPECT_EQ(world.host.exactTimes[0].first, (CalendarDay{2007, 3, 22}));
    EXPECT_EQ(world.host.exactTimes[0].second, photo);
    EXPECT_TRUE(world.host.messages.empty());
}

}  // namespace
}  // namespace veltrin
