// The window in the language of the locale it starts under. Each suite runs in processes
// of its own whose LC_ALL ctest sets (tests/window/CMakeLists.txt), and installs the
// translations as the program does at start. The report and the hint bar's counts come
// from real batches on real files: a photo, two photos and a pipe, and their undo.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "app/frame_actions.h"
#include "app/help_page.h"
#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/report_dialog.h"
#include "app/veltrin_app.h"
#include "core/settings.h"
#include "photos/day_photo_store.h"
#include "platform/ui_text.h"
#include "support/batch_wait.h"
#include "support/temp_dir.h"
#include "views/view_events.h"
#include "views/date_mark_tip.h"
#include "views/date_time_dialog.h"
#include "views/go_to_date_dialog.h"

namespace veltrin {
namespace {

using testing::EnvVarGuard;
using testing::TempDir;

// The buttons of a dialog's button box, in the order they show.
QStringList ButtonsOf(const QWidget& dialog) {
    // OK, Cancel and Close are asked for by name in a fixed order, since a button box arranges its
    // buttons by platform. Buttons of a dialog's own, such as "Copy all", follow. A dialog without
    // a box gives an empty list, which then fails the comparison.
    QStringList texts;
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box) return texts;
    for (const QDialogButtonBox::StandardButton b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel,
                                                     QDialogButtonBox::Close}) {
        if (const QPushButton* button = box->button(b)) texts << button->text();
    }
    for (QAbstractButton* button : box->buttons()) {
        if (box->standardButton(button) == QDialogButtonBox::NoButton) texts << button->text();
    }
    return texts;
}

// What a user sees first: the options menu's items and keys, the first hint, the hint
// bar's button and the page F1 opens; a photo's menu and the tooltip of its date mark;
// the dialogs of the exact time and of "Go to date" with a refusal; the hint bar's line
// after a drop of one photo, after a drop of two and a pipe, and after its undo; and the
// report of that drop.
struct FirstSight {
    QStringList menu, photoMenu, menuKeys;
    QString hint, cancel, helpPage, dateTip;
    QString exactTitle, goToTitle, goToForms, goToRefusal;
    QStringList exactButtons, goToButtons;
    QString oneUpdated, someFailed, restored;
    QString reportTitle;
    QStringList reportHeaders, reportButtons, reportRows;
    // Stays false when no report opens, so the early return cannot pass for a whole report.
    bool reportWhole = false;
};

// The report window of the last batch, opened as the user opens it: from the options menu.
ReportDialog* OpenLastReport(CMainFrame& frame) {
    // The action is found by its translated text, so this works in either language. The caller
    // owns the menu built here; the report is found as a child of the frame and outlives the menu.
    // The result is null when no report window exists.
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    for (QAction* action : menu->actions()) {
        if (action->text() == FrameActions::tr("Last report...")) action->trigger();
    }
    return frame.findChild<ReportDialog*>();
}

// Plays one whole session and only collects texts, so that both locale tests can run it and
// compare the results with their own language. The order matters: the hint bar's line and the
// report always speak of the latest batch, so each is read before the next batch or the undo
// starts.
FirstSight OpenTheWindowAsTheProgramDoes(bool& translated, const std::filesystem::path& photos) {
    // Comes before the program's objects are built, because a text is translated at the moment it
    // is looked up and would otherwise stay in English.
    translated = InstallTranslations(QLocale::system());
    FirstSight seen;
    CVeltrinApp app(DefaultSettingsPath());
    EXPECT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.mainFrame();
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    for (const QAction* action : menu->actions()) {
        // Separators are actions too, but have no text to compare.
        if (!action->isSeparator()) seen.menu << action->text();
        // The native form names keys in the user's language, such as Pos1 for Home and Strg for
        // Ctrl; the portable form would be the same everywhere and show nothing.
        if (!action->shortcut().isEmpty()) seen.menuKeys << action->shortcut().toString(QKeySequence::NativeText);
    }
    // The menu is only built and read, none of its actions is triggered, so the photo does not
    // have to exist.
    std::unique_ptr<QMenu> photoMenu(frame.BuildPhotoMenu({2001, 6, 9}, "/nowhere/photo.jpg"));
    for (const QAction* action : photoMenu->actions()) seen.photoMenu << action->text();
    const PhotoDate june9{2001, 6, 9, PhotoDate::Source::DateTimeOriginal};
    // A disagreement made by hand: the photo lies on 9 June 2001 by its DateTimeOriginal, while
    // its file time says 3 February 2011. No real file is needed for the tooltip's text.
    const DateFieldDay stale{"file time", PhotoDate{2011, 2, 3, PhotoDate::Source::FileTime}};
    seen.dateTip = DateMarkTip(PhotoDateCheck{PhotoDates{june9, {{"DateTimeOriginal", june9}, stale}}, {stale}},
                               {2001, 6, 9}, 2);
    // The first idle moment shows the first hint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.Hints().Text().isEmpty(); }, 20000));
    seen.hint = frame.Hints().Text();
    // Without a button the text stays empty and the comparison in the test fails, instead of a
    // null pointer ending the run.
    if (const auto* button = frame.Hints().findChild<QToolButton*>()) seen.cancel = button->text();
    seen.helpPage = FindHelpPage(VELTRIN_PROGRAM_DIR, UiLanguage());

    const DateTimeDialog exact("/nowhere/photo.jpg", 2001, 6, 9, {true, 10, 0, 0}, &frame);
    seen.exactTitle = exact.windowTitle();
    seen.exactButtons = ButtonsOf(exact);
    GoToDateDialog goTo({2007, 3, 15}, &frame);
    seen.goToTitle = goTo.windowTitle();
    seen.goToButtons = ButtonsOf(goTo);
    seen.goToForms = goTo.forms->text();
    // Shown, unlike the dialog above, because it gets real key events and its visibility tells
    // whether Return was accepted.
    goTo.show();
    // The typed text has to replace what the field holds, not be added to it.
    goTo.dateText->selectAll();
    QTest::keyClicks(goTo.dateText, "19691231");
    QTest::keyClick(goTo.dateText, Qt::Key_Return);
    // A refused date leaves the dialog open with the reason in it. Had the date been accepted, the
    // dialog would be closed and the empty text would fail the comparison.
    seen.goToRefusal = goTo.isVisible() ? goTo.problem->text() : QString();

    // Batches on the calendar's March 2007 (the settings of AWindow).
    const std::filesystem::path one = photos / "one.jpg", two = photos / "two.jpg", pipe = photos / "pipe.jpg";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", one);
    std::filesystem::copy_file(testing::CorpusDir() / "nikon-e950.jpg", two);
    // A pipe is a sure failure: it exists under a photo's name but is no regular file, whatever
    // rights the user running the test has. Reading it without a writer would block, so the batch
    // has to refuse it by its kind.
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    testing::DropOnDay(frame.ActiveView(), {one}, 2007, 3, 15);
    // The drop only starts the batch. Its line in the hint bar is final once the batch has ended.
    EXPECT_TRUE(testing::WaitForBatchEnd(app.controller()));
    seen.oneUpdated = frame.Hints().Text();
    // The photo one.jpg goes along again, from the 15th to the 16th, so this batch updates two
    // files and fails on the third.
    testing::DropOnDay(frame.ActiveView(), {one, two, pipe}, 2007, 3, 16);
    EXPECT_TRUE(testing::WaitForBatchEnd(app.controller()));
    seen.someFailed = frame.Hints().Text();

    ReportDialog* report = OpenLastReport(frame);
    if (!report) {
        // Ends the session early, since the lines below need the window; the fields not filled in
        // fail their own comparisons.
        ADD_FAILURE() << "no report window";
        return seen;
    }
    EXPECT_TRUE(report->isVisible());
    seen.reportTitle = report->windowTitle();
    for (int column = 0; column < report->table->columnCount(); ++column) {
        seen.reportHeaders << report->table->headerItem()->text(column);
    }
    seen.reportButtons = ButtonsOf(*report);
    // Starts as true and is narrowed by each cell below; a single cut-off cell turns it false for
    // good.
    seen.reportWhole = true;
    for (int i = 0; i < report->table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = report->table->topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < report->table->columnCount(); ++column) {
            // The file as its name, so that the rows read the same in any temporary folder.
            cells << (column == 0 ? QFileInfo(row->text(column)).fileName() : row->text(column));
            // Checked on the full text, not the shortened file name: the tooltip must repeat it
            // and the column must be at least as wide as the text in the table's font. German
            // texts are often longer than the English ones, so a fixed width could cut them.
            seen.reportWhole = seen.reportWhole && row->toolTip(column) == row->text(column) &&
                               report->table->columnWidth(column) >=
                                   report->table->fontMetrics().horizontalAdvance(row->text(column));
        }
        seen.reportRows << cells.join(QStringLiteral(" | "));
    }
    report->close();

    // Takes back the last batch only. It changed two files, so two are restored; the pipe was
    // never written and does not count.
    EXPECT_TRUE(app.controller().Undo());
    EXPECT_TRUE(testing::WaitForBatchEnd(app.controller()));
    seen.restored = frame.Hints().Text();
    frame.close();
    return seen;
}

// Gives the program a settings folder, a cache folder and a photo folder of its own, so that a run
// neither reads nor changes those of the user.
class AWindow : public ::testing::Test {
  protected:
    AWindow() {
        // Set before a test body runs, since the program looks up its settings path when it
        // starts.
        config_.Set((dir_ / "config").string());
        cache_.Set((dir_ / "cache").string());
        std::filesystem::create_directories(dir_ / "config" / "veltrin");
        std::filesystem::create_directories(dir_ / "photos");
        // Opens the calendar on March 2007, where the drops on the 15th and 16th need their cells:
        // a day that is not shown would fail the test. The backup is switched off.
        testing::WriteText(dir_ / "config" / "veltrin" / "veltrin.ini",
                           "[interface]\nyear=2007\nmonth=3\nday=1\nheight=640\n[config]\nbackup=false\n");
    }

    TempDir dir_;
    // Declared after dir_, so the variables are released while the folder they point to still
    // exists.
    EnvVarGuard config_{"XDG_CONFIG_HOME"}, cache_{"XDG_CACHE_HOME"};
};

// Same set-up under two names, so that ctest can choose the tests of one locale by their suite.
class AWindowUnderAGermanLocale : public AWindow {};
class AWindowUnderTheCLocale : public AWindow {};

TEST_F(AWindowUnderAGermanLocale, showsItsMenuItsHintsAndItsHelpInGerman) {
    // Under another locale each comparison below would fail with no hint at the cause, so the test
    // stops here. An unset variable fails as well, as a null pointer never equals the text.
    ASSERT_STREQ(std::getenv("LC_ALL"), "de_DE.UTF-8") << "ctest runs this under a German locale";
    // Starts as the opposite of what is expected, so the check fails if the call leaves it
    // untouched.
    bool translated = false;
    const FirstSight seen = OpenTheWindowAsTheProgramDoes(translated, dir_ / "photos");
    EXPECT_TRUE(translated);
    // The language alone, without the country of de_DE: the help page's file name is built from
    // the same short form.
    EXPECT_EQ(UiLanguage(), QStringLiteral("de"));
    EXPECT_EQ(seen.menu,
              QStringList({"&Hilfe", "Ü&ber", "Fotos aus einem Ordner zeigen...", "Rückgängig", "Wiederholen", "Letzter Bericht...",
                           "Heute zeigen", "Gehe zu Datum...",
                           "DATETIME aktualisieren", "DATETIME_ORIGINAL aktualisieren",
                           " -> DATETIME_ORIGINAL einfügen", "DATETIME_DIGITIZED aktualisieren",
                           "ZEITSTEMPEL der Datei aktualisieren", "XMP- und IPTC-Datumsangaben aktualisieren",
                           "Vorhandene Exif-Uhrzeit verwenden (hh:mm:ss)", "12:00:00 bei unbekannter Uhrzeit schreiben",
                           "Immer im &Vordergrund", "&Sicherungskopie anlegen"}));
    EXPECT_EQ(seen.hint, QStringLiteral("Ziehen Sie mit der Maus oder blättern Sie den Kalender mit Umschalt oder "
                                        "Strg und Mausrad oder Pfeiltasten."));
    EXPECT_EQ(seen.cancel, QStringLiteral("Abbrechen"));
    EXPECT_EQ(seen.photoMenu, QStringList({"Genaue Uhrzeit einstellen...", "Seine Daten angleichen"}));
    EXPECT_EQ(seen.dateTip, QStringLiteral("Seine Daten widersprechen sich:\n"
                                           "Dateizeit: 2011-02-03\n"
                                           "(das Foto liegt nach DateTimeOriginal auf dem 2001-06-09)\n"
                                           "Ebenfalls auf dem 2001-06-09: DateTimeOriginal\n"
                                           "Strg+Rechtsklick darauf oder die Menütaste, um sie anzugleichen."));
    // Only the end is compared, because the folder in front depends on where the program was
    // built.
    EXPECT_TRUE(seen.helpPage.endsWith(QStringLiteral("/veltrin.de.html"))) << seen.helpPage.toStdString();
    // Qt's own texts too: the keys in the menu, the dialogs' buttons.
    EXPECT_EQ(seen.menuKeys, QStringList({"F1", "Alt+Return", "Pos1", "Strg+G"}));
    EXPECT_EQ(seen.exactTitle, QStringLiteral("Datum und Uhrzeit des Fotos"));
    EXPECT_EQ(seen.exactButtons, QStringList({"OK", "Abbrechen"}));
    EXPECT_EQ(seen.goToTitle, QStringLiteral("Gehe zu Datum"));
    EXPECT_EQ(seen.goToButtons, QStringList({"OK", "Abbrechen"}));
    // The second form offered is the German way to write a day, 15.03.2007, where the English text
    // has 15 Mar 2007.
    EXPECT_EQ(seen.goToForms, QStringLiteral("Geben Sie einen Tag als 2007-03-15 oder 15.03.2007 ein oder wählen Sie "
                                             "ihn unten im Kalender."));
    EXPECT_EQ(seen.goToRefusal, QStringLiteral("„19691231“ ist kein Datum in der oben gezeigten Schreibweise."));
    // A count in German's own forms: one file, two files.
    EXPECT_EQ(seen.oneUpdated, QStringLiteral("1 Datei aktualisiert."));
    // The two counts are independent: the plural follows the two updated files, and the failed one
    // is named beside them.
    EXPECT_EQ(seen.someFailed, QStringLiteral("2 Dateien aktualisiert, 1 fehlgeschlagen – Klicken für Einzelheiten"));
    EXPECT_EQ(seen.restored, QStringLiteral("2 Dateien wiederhergestellt."));
    EXPECT_EQ(seen.reportTitle, QStringLiteral("Letzter Bericht"));
    EXPECT_EQ(seen.reportHeaders, QStringList({"Datei", "Ergebnis", "Grund"}));
    EXPECT_EQ(seen.reportButtons, QStringList({"Schließen", "Alles kopieren"}));
    // Rows stand in the order of the drop. An updated file has no reason, which leaves the
    // separator at the end of its row.
    EXPECT_EQ(seen.reportRows,
              QStringList({"one.jpg | aktualisiert | ", "two.jpg | aktualisiert | ",
                           "pipe.jpg | fehlgeschlagen | Datei kann nicht gelesen werden: keine gewöhnliche Datei (eine "
                           "Pipe, ein Socket oder ein Gerät)."}));
    EXPECT_TRUE(seen.reportWhole) << "every cell as wide as its German text, and whole in its tooltip";
}

TEST_F(AWindowUnderTheCLocale, showsItsMenuItsHintsAndItsHelpInEnglish) {
    ASSERT_STREQ(std::getenv("LC_ALL"), "C.UTF-8") << "ctest runs this under the C locale";
    // True at first, as the C locale has to set it to false: no translation is found, and the
    // texts written in the source are shown.
    bool translated = true;
    const FirstSight seen = OpenTheWindowAsTheProgramDoes(translated, dir_ / "photos");
    EXPECT_FALSE(translated);
    // An empty language stands for the built-in English; it also leads to the help page without a
    // language in its name, checked below.
    EXPECT_EQ(UiLanguage(), QString());
    EXPECT_EQ(seen.menu,
              QStringList({"&Help", "&About", "Show photos from a folder...", "Undo", "Redo", "Last report...", "Show today", "Go to date...", "update DATETIME",
                           "update DATETIME_ORIGINAL", " -> insert DATETIME_ORIGINAL", "update DATETIME_DIGITIZED",
                           "update file's TIMESTAMP", "update XMP and IPTC dates", "Use existing Exif time (hh:mm:ss)",
                           "Write 12:00:00 for an unknown time", "Always on &top", "Create &backup"}));
    EXPECT_EQ(seen.hint, QStringLiteral("Drag with mouse, or use Shift or Ctrl with wheel or direction keys to scroll "
                                        "the calendar."));
    EXPECT_EQ(seen.cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(seen.photoMenu, QStringList({"Set exact time...", "Make its dates agree"}));
    EXPECT_EQ(seen.dateTip, QStringLiteral("Its dates disagree:\n"
                                           "file time: 2011-02-03\n"
                                           "(the photo is on 2001-06-09 by DateTimeOriginal)\n"
                                           "On 2001-06-09 as well: DateTimeOriginal\n"
                                           "Ctrl+right-click it or press the menu key to make them agree."));
    EXPECT_TRUE(seen.helpPage.endsWith(QStringLiteral("/veltrin.html"))) << seen.helpPage.toStdString();
    EXPECT_EQ(seen.menuKeys, QStringList({"F1", "Alt+Return", "Home", "Ctrl+G"}));
    EXPECT_EQ(seen.exactTitle, QStringLiteral("DateTime Properties"));
    EXPECT_EQ(seen.exactButtons, QStringList({"OK", "Cancel"}));
    EXPECT_EQ(seen.goToTitle, QStringLiteral("Go to date"));
    EXPECT_EQ(seen.goToButtons, QStringList({"OK", "Cancel"}));
    EXPECT_EQ(seen.goToForms,
              QStringLiteral("Type a day as 2007-03-15 or 15 Mar 2007, or pick it in the calendar below."));
    EXPECT_EQ(seen.goToRefusal, QStringLiteral("\"19691231\" is not a date written as shown above."));
    // The singular needs its own form in English too, although no translation is installed: "1
    // file" here and "2 files" in the next line.
    EXPECT_EQ(seen.oneUpdated, QStringLiteral("1 file updated."));
    EXPECT_EQ(seen.someFailed, QStringLiteral("2 files updated, 1 failed - click for details"));
    EXPECT_EQ(seen.restored, QStringLiteral("2 files restored."));
    EXPECT_EQ(seen.reportTitle, QStringLiteral("Last report"));
    EXPECT_EQ(seen.reportHeaders, QStringList({"File", "Outcome", "Reason"}));
    EXPECT_EQ(seen.reportButtons, QStringList({"Close", "Copy all"}));
    // The same three rows as in the German run, since the drop is the same; only the outcome and
    // the reason are worded in the other language.
    EXPECT_EQ(seen.reportRows,
              QStringList({"one.jpg | updated | ", "two.jpg | updated | ",
                           "pipe.jpg | failed | Unable to read file: not a regular file (a pipe, a socket or a device)."}));
    EXPECT_TRUE(seen.reportWhole) << "every cell as wide as its text, and whole in its tooltip";
}

}  // namespace
}  // namespace veltrin
