// The "DateTime Properties" dialog: filled from the photo's DateTime (exiftool reads
// the same field as the oracle), its result, and the double-click that opens it.
#include <QApplication>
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

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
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


// The time part of the photo's DateTime (IFD0 0x0132) as exiftool reads it; empty when
// the file has none.
QString ExiftoolTime(const std::filesystem::path& photo) {
    QProcess exiftool;
    exiftool.start("exiftool", {"-s3", "-IFD0:ModifyDate", QString::fromStdString(photo.string())});
    if (!exiftool.waitForFinished(30000)) throw std::runtime_error("exiftool cannot be run");
    const QString date = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
    return date.section(' ', 1);
}

QString TimeText(const ChosenTime& t) { return QTime(t.hour, t.minute, t.second).toString("HH:mm:ss"); }

TEST(APhotosTime, isReadFromItsDateTimeAsExiftoolReadsIt) {
    TempDir dir;
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg", "kodak-dc240.jpg", "olympus-d320l.jpg"});
    QImage plain(40, 30, QImage::Format_RGB32);
    plain.fill(Qt::gray);
    ASSERT_TRUE(plain.save(QString::fromStdString((dir / "plain.jpg").string()), "JPEG"));
    TheErrorReport().Append("earlier.");

    for (const auto& photo : photos) {
        const ChosenTime time = ReadPhotoTime(photo);
        const QString oracle = ExiftoolTime(photo);
        EXPECT_EQ(time.known, !oracle.isEmpty()) << photo;
        EXPECT_EQ(TimeText(time), oracle.isEmpty() ? "12:00:00" : oracle) << photo;
    }
    // Files without a time of day: no Exif block at all, no file at all.
    for (const auto& photo : {dir / "plain.jpg", dir / "missing.jpg"}) {
        const ChosenTime time = ReadPhotoTime(photo);
        EXPECT_FALSE(time.known) << photo;
        EXPECT_EQ(TimeText(time), "12:00:00") << photo;
    }
    EXPECT_EQ(TheErrorReport().Take(), "earlier.");  // reading reports nothing to the next batch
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

// A double-click on a day with a photo, with the dialog answered as the user would.
class ADoubleClickedPhoto : public ::testing::Test {
protected:
    void SetUp() override {
        frame.Show(*view, 460, 500);
        photo = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
        ASSERT_TRUE(world.store.AddPhoto(2007, 3, 22, photo));
        view->InvalidateBuffer();
        Grab(*view);
    }

    void DoubleClick(const std::function<void(DateTimeDialog&)>& answer) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<DateTimeDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            opened = true;
            shownTime = dialog->timeEdit->time().toString("HH:mm:ss");
            answer(*dialog);
        });
        const QPoint at = testing::CentreOfDay(*view, 2007, 3, 22);
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
    }

    TempDir dir;
    ViewWorld world{2007, 3};
    TestFrame frame;
    CCalendarView* view = new CCalendarView(world.context, &frame.widget);
    std::filesystem::path photo;
    bool opened = false;
    QString shownTime;
};

TEST_F(ADoubleClickedPhoto, datesThePhotoOnItsDayWhenConfirmed) {
    const int draws = view->Scroll().layoutDraws;
    DoubleClick([](DateTimeDialog& dialog) {
        dialog.timeEdit->setTime(QTime(8, 30, 0));
        dialog.accept();
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(shownTime, "15:17:32");
    EXPECT_EQ(world.host.messages, (std::vector<std::string>{"Processing file No. 0.", "1 file(s) updated."}));
    EXPECT_TRUE(world.host.Retired(kHintExactTime));
    const JpegExifFile dated(photo, Options{});
    EXPECT_EQ(std::to_string(dated.year) + "-" + std::to_string(dated.month) + "-" + std::to_string(dated.day),
              "2007-3-22");
    Grab(*view);
    EXPECT_EQ(view->Scroll().layoutDraws, draws + 1);
}

TEST_F(ADoubleClickedPhoto, changesNothingWhenCancelled) {
    const auto before = ReadBytes(photo);
    DoubleClick([](DateTimeDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(ReadBytes(photo), before);
    EXPECT_TRUE(world.host.messages.empty());
    EXPECT_TRUE(world.host.retired.empty());
}

TEST(ADoubleClickedDay, withoutPhotosOpensNothing) {
    ViewWorld world{2007, 3};
    TestFrame frame;
    auto* view = new CCalendarView(world.context, &frame.widget);
    frame.Show(*view, 460, 500);
    Grab(*view);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, testing::CentreOfDay(*view, 2007, 3, 22));
    QTest::mouseRelease(view, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(world.host.messages.empty());
}

}  // namespace
}  // namespace veltrin
