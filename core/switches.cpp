/*
 * Holds the switches as one constant table and finds a row by its place, its menu command or its
 * settings key. Rows are handed out by span or pointer into the table, not as copies, because a
 * row's address is what yields its command number. The table is constant-initialized and never
 * changes, so a row stays valid for the whole run, and a StampOptions may be built even while
 * other files' globals are still being set up. The order of the rows matters twice: settings are
 * written in it and commands are counted from it.
 */
#include "core/switches.h"

#include <algorithm>

#include "core/text.h"
#include "core/command_ids.h"

namespace veltrin {

namespace {

// The texts are marked for translation here and translated where they are shown.
constexpr SwitchRow kSwitches[] = {
    {"update_datetime", true, false, "datetime", MenuGroup::Fields,
     QT_TRANSLATE_NOOP("Switches", "update DATETIME"),
     QT_TRANSLATE_NOOP("Switches", "Update the DATETIME EXIF field."),
     QT_TRANSLATE_NOOP("Switches", "write DateTime"),
     QT_TRANSLATE_NOOP("Switches", "Writes the day into the DateTime field, the date the photo was last changed."),
     &StampOptions::update_datetime},
    {"update_datetime_original", true, false, "original", MenuGroup::Fields,
     QT_TRANSLATE_NOOP("Switches", "update DATETIME_ORIGINAL"),
     QT_TRANSLATE_NOOP("Switches", "Update the DATETIME_ORIGINAL EXIF field."),
     QT_TRANSLATE_NOOP("Switches", "write DateTimeOriginal"),
     QT_TRANSLATE_NOOP("Switches",
                       "Writes the day into the DateTimeOriginal field, the date the photo was taken. Most photo "
                       "programs sort by this one."),
     &StampOptions::update_datetime_original},
    {"insert_datetime_original", true, false, "insert-original", MenuGroup::Fields,
     QT_TRANSLATE_NOOP("Switches", " -> insert DATETIME_ORIGINAL"),
     QT_TRANSLATE_NOOP("Switches", "If missing, create the DATETIME_ORIGINAL tag in Exif."),
     QT_TRANSLATE_NOOP("Switches", "create DateTimeOriginal where it is missing"),
     QT_TRANSLATE_NOOP("Switches",
                       "Creates the DateTimeOriginal field in photos that lack it, as scans often do: it is the date "
                       "most photo programs file a photo under. On by default. It can be chosen only while "
                       "\u201cupdate DATETIME_ORIGINAL\u201d is on."),
     &StampOptions::insert_datetime_original},
    {"update_datetime_digitized", true, false, "digitized", MenuGroup::Fields,
     QT_TRANSLATE_NOOP("Switches", "update DATETIME_DIGITIZED"),
     QT_TRANSLATE_NOOP("Switches", "Update the DATETIME_DIGITIZED EXIF field."),
     QT_TRANSLATE_NOOP("Switches", "write DateTimeDigitized"),
     QT_TRANSLATE_NOOP("Switches",
                       "Writes the day into the DateTimeDigitized field, the date the picture was stored or scanned. "
                       "On by default: several photo programs file a photo under this date when it is far from "
                       "DateTimeOriginal, or when a scan has no other. Turn it off to keep a scan's scanning day."),
     &StampOptions::update_datetime_digitized},
    {"update_file_timestamp", true, false, "file-time", MenuGroup::Fields,
     QT_TRANSLATE_NOOP("Switches", "update file's TIMESTAMP"),
     QT_TRANSLATE_NOOP("Switches", "Update the file's modified timestamp."),
     QT_TRANSLATE_NOOP("Switches", "set the file's modification time to the date"),
     QT_TRANSLATE_NOOP("Switches",
                       "Sets the file's modification time to the day. Its time of day is the one written into the "
                       "photo when a time was chosen (an exact time, or 12:00:00 written for an unknown time); "
                       "otherwise the time of day the photo's DateTime field held, or 12:00 when it held none. Off: "
                       "the file keeps its previous modification time."),
     &StampOptions::update_file_timestamp},
    {"on_top", false, false, nullptr, MenuGroup::Window,
     QT_TRANSLATE_NOOP("Switches", "Always on &top"),
     QT_TRANSLATE_NOOP("Switches", "Keep this windows above all other windows."),
     nullptr,
     QT_TRANSLATE_NOOP("Switches",
                       "Keeps the Veltrin window above all other windows, which helps when dragging from a file manager "
                       "that covers it."),
     nullptr},
    {"backup", true, false, "backup", MenuGroup::Window,
     QT_TRANSLATE_NOOP("Switches", "Create &backup"),
     QT_TRANSLATE_NOOP("Switches", "Make backup copies of original images."),
     QT_TRANSLATE_NOOP("Switches", "keep the previous file as FILE.1, FILE.2, ..."),
     QT_TRANSLATE_NOOP("Switches",
                       "Keeps a copy of each photo as it was before Veltrin changed it, under its name with a number "
                       "added: IMG_0042.jpg.1, then IMG_0042.jpg.2, and so on."),
     &StampOptions::backup},
    {"retain_time", false, false, "keep-time", MenuGroup::Time,
     QT_TRANSLATE_NOOP("Switches", "Use existing Exif time (hh:mm:ss)"),
     QT_TRANSLATE_NOOP("Switches", "Uses existing time (hh:mm:ss) found in Exif as the time of creation of picture."),
     QT_TRANSLATE_NOOP("Switches", "keep the time of day each date field already records"),
     QT_TRANSLATE_NOOP("Switches",
                       "Keeps the time of day the photo already records and changes only the date. Off: the date is "
                       "written with 12:00:00, or without a time of day when \u201cWrite 12:00:00 for an unknown "
                       "time\u201d is off."),
     &StampOptions::retain_time},
    {"noon_for_unknown_time", true, true, "noon", MenuGroup::Time,
     QT_TRANSLATE_NOOP("Switches", "Write 12:00:00 for an unknown time"),
     QT_TRANSLATE_NOOP("Switches",
                       "Write 12:00:00 for a photo whose time is unknown: most photo programs cannot read a date with a "
                       "blank time."),
     QT_TRANSLATE_NOOP("Switches",
                       "write 12:00:00 where the time of day is unknown, because\nmost photo programs ignore a date "
                       "whose time is blank"),
     QT_TRANSLATE_NOOP("Switches",
                       "Where there is no time of day to write, writes 12:00:00 instead of leaving the time blank. On "
                       "by default, because most photo programs reject a date with a blank time and fall back to "
                       "another date field (often the old day), to the file's time or to no date at all. Off: the "
                       "Exif fields get a blank time, as the Exif standard allows for an unknown time."),
     &StampOptions::noon_for_unknown_time},
    {"update_xmp_iptc", true, true, "xmp-iptc", MenuGroup::Fields,
     QT_TRANSLATE_NOOP("Switches", "update XMP and IPTC dates"),
     QT_TRANSLATE_NOOP("Switches",
                       "Give the XMP and IPTC copies of the chosen fields the same day: many photo programs read "
                       "them first."),
     QT_TRANSLATE_NOOP("Switches", "write the day into the XMP and IPTC copies of the selected fields too"),
     QT_TRANSLATE_NOOP("Switches",
                       "Gives the copies that XMP and IPTC keep of the chosen date fields the same day, where the "
                       "photo has them (photo libraries and editors often read those first). Nothing is added where "
                       "the photo has none. Off: only the Exif fields change."),
     &StampOptions::update_xmp_iptc},
};

}  // namespace

// Callers walk the table through this view: the StampOptions constructor takes the defaults from
// it, and SettingsFile::Save passes over it twice, first for rows with afterInterface false, then
// for noon_for_unknown_time and update_xmp_iptc. The on_top row has a null member and a null flag,
// so a loop must test those pointers before it uses them, as ReadStampOptions and
// WriteStampOptions do for member.
std::span<const SwitchRow> Switches() { return kSwitches; }

// The row must be an element of the table itself, such as one reached through Switches() or
// SwitchOfKey(): subtracting pointers into different arrays is undefined, so a copied SwitchRow
// gives no usable number. The backup row stands seventh, at index 6, and so gets kCmdFirstSwitch +
// 6. A row inserted above it would move it to + 7, while one added at the end leaves the existing
// numbers alone.
int CommandOfSwitch(const SwitchRow& row) { return kCmdFirstSwitch + static_cast<int>(&row - std::begin(kSwitches)); }

// The inverse of CommandOfSwitch: the command made from a row of the table leads back to the same
// address.
const SwitchRow* SwitchOfCommand(int command) {
    const int index = command - kCmdFirstSwitch;
    // Both ends are tested before the element is addressed. With ten rows the indexes 0 to 9 are
    // accepted; kCmdFirstSwitch + 10 gives index 10 and so a null pointer. A command below the
    // first gives a negative index, which the lower test must catch, since the size is cast to int
    // and -1 < 10 holds.
    return index >= 0 && index < static_cast<int>(std::size(kSwitches)) ? &kSwitches[index] : nullptr;
}

// Scans the rows in order and returns the first match, so a key used by two rows would hide the
// second. The match is exact, unlike that of IniFile, which ignores letter case: "backup" finds
// its row, "Backup" finds none.
const SwitchRow* SwitchOfKey(std::string_view iniKey) {
    const auto keyOf = [](const SwitchRow& row) { return std::string_view(row.iniKey); };
    const auto it = std::ranges::find(kSwitches, iniKey, keyOf);
    // The result points into the table, so it can go straight to CommandOfSwitch once it is known
    // not to be null.
    return it == std::end(kSwitches) ? nullptr : &*it;
}

}  // namespace veltrin
