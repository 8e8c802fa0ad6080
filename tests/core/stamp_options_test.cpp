/*
 * Checks the stamp options against the table of switches that describes them. A row ties together
 * an ini key, a default, a command number and, for a stamp switch, a member of StampOptions and a
 * command line flag. The tests walk the whole table, so a new row is checked without a change
 * here.
 */
#include "core/stamp_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/switches.h"
#include "core/command_ids.h"

namespace veltrin {
namespace {

TEST(StampOptions, needAnExifDateFieldAndNothingElse) {
    const struct {
        const char* name;
        bool dateTime, original, digitized;
        bool selects;
    } cases[] = {
        {"none of the three", false, false, false, false},
        {"DateTime alone", true, false, false, true},
        {"DateTimeOriginal alone", false, true, false, true},
        {"DateTimeDigitized alone", false, false, true, true},
        {"all three", true, true, true, true},
    };
    for (const auto& c : cases) {
        StampOptions o;
        o.update_datetime = c.dateTime;
        o.update_datetime_original = c.original;
        o.update_datetime_digitized = c.digitized;
        // The copies, the file time and the backup select no field of their own.
        o.update_xmp_iptc = o.update_file_timestamp = o.insert_datetime_original = o.backup = true;
        EXPECT_EQ(o.SelectsAField(), c.selects) << c.name;
        // Validate gives no value when the options can be used, and must agree with SelectsAField.
        EXPECT_EQ(o.Validate(), c.selects ? std::nullopt : std::optional(StampOptionsError::NoDateField)) << c.name;
    }
}

TEST(StampOptions, startAtTheDefaultsOfTheirRows) {
    const StampOptions defaults;
    for (const SwitchRow& row : Switches()) {
        // The row of the window's switch has no member, and reading through a null member pointer
        // is undefined.
        if (row.member) {
            EXPECT_EQ(defaults.*row.member, row.defaultValue) << row.iniKey;
        }
    }
    EXPECT_TRUE(defaults.Validate() == std::nullopt) << "the defaults stamp a photo";
}

TEST(TheSwitchTable, givesEveryMemberOneRowAndTheWindowsSwitchNoFlag) {
    std::vector<bool StampOptions::*> members;
    std::set<std::string> keys;
    for (const SwitchRow& row : Switches()) {
        EXPECT_TRUE(keys.insert(row.iniKey).second) << "a key twice: " << row.iniKey;
        if (row.member) {
            // Pointers to members can be compared for equality but have no order, so they are kept
            // in a vector and counted, not put in a set.
            EXPECT_EQ(std::ranges::count(members, row.member), 0) << "a member twice: " << row.iniKey;
            members.push_back(row.member);
            EXPECT_NE(row.flag, nullptr) << "a stamp switch the command line cannot set: " << row.iniKey;
        } else {
            EXPECT_EQ(row.flag, nullptr) << "the window's switch on the command line: " << row.iniKey;
        }
    }
    // Nine switches steer a stamp; a member without a row would keep no default.
    EXPECT_EQ(members.size(), sizeof(StampOptions) / sizeof(bool));
}

TEST(TheSwitchTable, numbersEachRowsCommandByItsPlace) {
    int expected = kCmdFirstSwitch;
    for (const SwitchRow& row : Switches()) {
        EXPECT_EQ(CommandOfSwitch(row), expected) << row.iniKey;
        // Compares addresses: the lookup must return the table's own row, not an equal one.
        EXPECT_EQ(SwitchOfCommand(expected), &row) << row.iniKey;
        EXPECT_EQ(SwitchOfKey(row.iniKey), &row) << row.iniKey;
        ++expected;
    }
    // After the loop, expected is one past the last row, so both ends of the range are tried.
    for (const int other : {kCmdFirstSwitch - 1, expected, int{kCmdHelp}, int{kCmdUndoLastDrop}}) {
        EXPECT_EQ(SwitchOfCommand(other), nullptr) << other;
    }
    // Keys of the settings file that are not switches must find no row.
    EXPECT_EQ(SwitchOfKey("settings_version"), nullptr);
    EXPECT_EQ(SwitchOfKey("year"), nullptr);
}

}  // namespace
}  // namespace veltrin
