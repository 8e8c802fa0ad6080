// The switches as they stood by default before a stamp wrote 12:00:00 for an unknown
// time, DateTimeDigitized and a missing DateTimeOriginal: DateTime and DateTimeOriginal
// written in place, with a blank time. The tests of the blank time, of the fields a
// stamp leaves alone and of the layouts without zones take these; those of the
// defaults take StampOptions{}.
#pragma once

#include "core/stamp_options.h"

namespace veltrin::testing {

inline StampOptions BlankTimeOptions() {
    StampOptions o;
    o.update_datetime_digitized = false;
    o.insert_datetime_original = false;
    o.noon_for_unknown_time = false;
    return o;
}

}  // namespace veltrin::testing
