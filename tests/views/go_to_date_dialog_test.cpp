// "Go to date": the day typed in one of the forms the dialog names, or picked on its
// sheet, and every other text refused in words with the dialog kept open. Real dialogs
// on the offscreen platform, typed into key by key, in the locales whose forms differ.
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "views/go_to_date_dialog.h"

namespace veltrin {
namespace {

// The default locale for the dialogs made while it lives, as the system's would be.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale previous_;
};

// Shows the dialog, types the text over what its field holds and presses Enter.
void TypeAndEnter(GoToDateDialog& dialog, const QString& text) {
    if (!dialog.isVisible()) dialog.show();
    dialog.dateText->setFocus();
    dialog.dateText->selectAll();
    QTest::keyClicks(dialog.dateText, text);
    if (text.isEmpty()) QTest::keyClick(dialog.dateText, Qt::Key_Delete);
    QTest::keyClick(dialog.dateText, Qt::Key_Return);
}

struct Place {
    const char* name;
    QLocale locale;
    const char* forms;       // what the dialog says above its field, starting at 15 March 2007
    const char* localDay;    // 5 April 1999 in the locale's form
};

const Place kPlaces[] = {
    {"German", QLocale(QLocale::German, QLocale::Germany),
     "Type a day as 2007-03-15 or 15.03.2007, or pick it in the calendar below.", "05.04.1999"},
    {"American", QLocale(QLocale::English, QLocale::UnitedStates),
     "Type a day as 2007-03-15 or 3/15/2007, or pick it in the calendar below.", "4/5/1999"},
    {"C", QLocale::c(), "Type a day as 2007-03-15 or 15 Mar 2007, or pick it in the calendar below.", "5 Apr 1999"},
    {"Swedish, whose own form is ISO", QLocale(QLocale::Swedish, QLocale::Sweden),
     "Type a day as 2007-03-15, or pick it in the calendar below.", "1999-04-05"},
};

TEST(AGoToDateDialog, namesBothFormsByItsStartDayAndTakesADayTypedInEither) {
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.name);
        const LocaleScope scope(place.locale);
        const struct {
            QString typed;
            CalendarDay day;
        } cases[] = {
            {"1999-04-05", {1999, 4, 5}},
            {" 1999-4-5 ", {1999, 4, 5}},
            {place.localDay, {1999, 4, 5}},
            {"1970-01-01", {1970, 1, 1}},
            {"3000-12-31", {3000, 12, 31}},
            {"2000-02-29", {2000, 2, 29}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            GoToDateDialog dialog({2007, 3, 15});
            EXPECT_EQ(dialog.forms->text().toStdString(), place.forms);
            EXPECT_EQ(dialog.dateText->text(), "2007-03-15");
            EXPECT_EQ(dialog.calendar->selectedDate(), QDate(2007, 3, 15));
            TypeAndEnter(dialog, c.typed);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.Chosen(), c.day);
        }
    }
}

TEST(AGoToDateDialog, refusesInWordsWhatIsNoDayOfTheCalendarAndStaysOpenForItToBeMended) {
    const LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        QString typed;
        const char* said;
    } cases[] = {
        // Once taken for 3 February 1991 and for 31 December 2026.
        {"19691231", "\"19691231\" is not a date written as shown above."},
        {"1969-12-31", "1969-12-31 is not on the calendar, which runs from 1970-01-01 to 3000-12-31."},
        {"31.12.1969", "1969-12-31 is not on the calendar, which runs from 1970-01-01 to 3000-12-31."},
        {"3001-01-01", "3001-01-01 is not on the calendar, which runs from 1970-01-01 to 3000-12-31."},
        {"2007-02-30", "\"2007-02-30\" is not a date written as shown above."},
        {"30.02.2007", "\"30.02.2007\" is not a date written as shown above."},
        // Two digits cannot tell 1907 from 2007.
        {"15.03.07", "\"15.03.07\" is not a date written as shown above."},
        {"15/03/2007", "\"15/03/2007\" is not a date written as shown above."},
        {"tomorrow", "\"tomorrow\" is not a date written as shown above."},
        {"", "\"\" is not a date written as shown above."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        GoToDateDialog dialog({2007, 3, 15});
        EXPECT_TRUE(dialog.problem->isHidden()) << "nothing to say before an OK";
        TypeAndEnter(dialog, c.typed);
        EXPECT_TRUE(dialog.isVisible()) << "stays open";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.problem->isHidden());
        EXPECT_EQ(dialog.problem->text().toStdString(), c.said);
        EXPECT_EQ(dialog.dateText->text(), c.typed) << "the text stays for mending";

        // Mended, it is taken, and the refusal is gone.
        TypeAndEnter(dialog, "1970-01-01");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.problem->isHidden());
        EXPECT_EQ(dialog.Chosen(), (CalendarDay{1970, 1, 1}));
    }
}

TEST(AGoToDateDialog, followsADayTypedOnItsSheetAndADayPickedThereInItsField) {
    const LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    GoToDateDialog dialog({2007, 3, 15});
    dialog.show();
    EXPECT_EQ(dialog.calendar->minimumDate(), QDate(1970, 1, 1));
    EXPECT_EQ(dialog.calendar->maximumDate(), QDate(3000, 12, 31));
    dialog.dateText->selectAll();
    QTest::keyClicks(dialog.dateText, "24.12.1985");
    EXPECT_EQ(dialog.calendar->selectedDate(), QDate(1985, 12, 24));
    dialog.calendar->setSelectedDate(QDate(1985, 12, 31));
    EXPECT_EQ(dialog.dateText->text(), "1985-12-31");
    // Enter on the sheet takes its day.
    QTest::keyClick(dialog.calendar->focusProxy() ? dialog.calendar->focusProxy() : dialog.calendar, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Chosen(), (CalendarDay{1985, 12, 31}));

    GoToDateDialog cancelled({2007, 3, 15});
    cancelled.show();
    QTest::keyClicks(cancelled.dateText, "1999-01-01");
    QTest::keyClick(cancelled.dateText, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.Chosen(), (CalendarDay{2007, 3, 15})) << "nothing chosen";
}

}  // namespace
}  // namespace veltrin
