// The tooltip of a thumbnail whose date fields disagree: what each field says, and the
// way to the menu that makes them agree.
#pragma once

#include <QString>

#include <cstddef>

#include "core/dates.h"

namespace veltrin {

struct PhotoDateCheck;

// "Its dates disagree:", then each field off the day the photo is shown on with its day
// (or "holds no day"), then the day the photo is on and by which field, the fields that
// agree with it, and how the photo's menu is reached on a day with this many photos.
QString DateMarkTip(const PhotoDateCheck& check, const CalendarDay& shownOn, std::size_t photosOnDay);

}  // namespace veltrin
