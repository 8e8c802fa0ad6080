// The window in the language of the locale it starts under. Each suite runs in processes
// of its own whose LC_ALL ctest sets (tests/window/CMakeLists.txt), and installs the
// translations as the program does at start.
#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/help_page.h"
#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "core/settings.h"
#include "photos/day_photo_store.h"
#include "platform/ui_text.h"
#include "support/temp_dir.h"
#include "views/date_mark_tip.h"

namespace veltrin {
namespace {

using testing::EnvVarGuard;
using testing::TempDir;

// What a user sees first: the options menu's items, the first hint, the hint bar's
// button and the page F1 opens; and a photo's menu and the tooltip of its date mark.
struct FirstSight {
    QStringList menu, photoMenu;
    QString hint, cancel, helpPage, dateTip;
};

FirstSight OpenTheWindowAsTheProgramDoes(bool& translated) {
    translated = InstallTranslations(QLocale::system());
    FirstSight seen;
    CVeltrinApp app(DefaultSettingsPath());
    EXPECT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.mainFrame();
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) seen.menu << action->text();
    }
    std::unique_ptr<QMenu> photoMenu(frame.BuildPhotoMenu({2001, 6, 9}, "/nowhere/photo.jpg"));
    for (const QAction* action : photoMenu->actions()) seen.photoMenu << action->text();
    const PhotoDate june9{2001, 6, 9, PhotoDate::Source::DateTimeOriginal};
    const DateFieldDay stale{"file time", PhotoDate{2011, 2, 3, PhotoDate::Source::FileTime}};
    seen.dateTip = DateMarkTip(PhotoDateCheck{PhotoDates{june9, {{"DateTimeOriginal", june9}, stale}}, {stale}},
                               {2001, 6, 9}, 2);
    // The first idle moment shows the first hint.
    for (int i = 0; i < 5; ++i) QTest::qWait(10);
    seen.hint = frame.Hints().Text();
    if (const auto* button = frame.Hints().findChild<QToolButton*>()) seen.cancel = button->text();
    seen.helpPage = FindHelpPage(VELTRIN_PROGRAM_DIR, UiLanguage());
    frame.close();
    return seen;
}

class AWindow : public ::testing::Test {
  protected:
    AWindow() {
        config_.Set((dir_ / "config").string());
        cache_.Set((dir_ / "cache").string());
    }

    TempDir dir_;
    EnvVarGuard config_{"XDG_CONFIG_HOME"}, cache_{"XDG_CACHE_HOME"};
};

class AWindowUnderAGermanLocale : public AWindow {};
class AWindowUnderTheCLocale : public AWindow {};

TEST_F(AWindowUnderAGermanLocale, showsItsMenuItsHintsAndItsHelpInGerman) {
    ASSERT_STREQ(std::getenv("LC_ALL"), "de_DE.UTF-8") << "ctest runs this under a German locale";
    bool translated = false;
    const FirstSight seen = OpenTheWindowAsTheProgramDoes(translated);
    EXPECT_TRUE(translated);
    EXPECT_EQ(UiLanguage(), QStringLiteral("de"));
    EXPECT_EQ(seen.menu,
              QStringList({"&Hilfe", "Ü&ber", "Fotos aus einem Ordner zeigen...", "Letztes Ablegen rückgängig machen", "Letzter Bericht...",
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
    EXPECT_TRUE(seen.helpPage.endsWith(QStringLiteral("/veltrin.de.html"))) << seen.helpPage.toStdString();
}

TEST_F(AWindowUnderTheCLocale, showsItsMenuItsHintsAndItsHelpInEnglish) {
    ASSERT_STREQ(std::getenv("LC_ALL"), "C.UTF-8") << "ctest runs this under the C locale";
    bool translated = true;
    const FirstSight seen = OpenTheWindowAsTheProgramDoes(translated);
    EXPECT_FALSE(translated);
    EXPECT_EQ(UiLanguage(), QString());
    EXPECT_EQ(seen.menu,
              QStringList({"&Help", "&About", "Show photos from a folder...", "Undo last drop", "Last report...", "Show today", "Go to date...", "update DATETIME",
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
}

}  // namespace
}  // namespace veltrin
