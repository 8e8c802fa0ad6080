// Where the calendar stands: the day its views lay out from and how far they are
// scrolled past it. The views move it; the settings file keeps it between runs.
#pragma once

namespace veltrin {

class SettingsFile;

struct CalendarPosition {
    int year = 0;    // today's date when the file holds none
    int month = 0;
    int day = 0;
    int offset = 0;  // scroll offset of the calendar view

    // Today, then each number the file holds, as it holds it: no range checks.
    static CalendarPosition Read(const SettingsFile& file);
    void Write(SettingsFile& file) const;
};

}  // namespace veltrin
