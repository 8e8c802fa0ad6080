// The Qt side of a test binary: one QApplication on the offscreen platform for the whole
// run, and a calendar style made the way the main frame makes it.
#pragma once

#include "calendar/cal_style.h"

namespace veltrin::testing {

// The style with its fonts made, as the main frame makes it: made at the first call,
// alive until the run ends, and dropped before the application it needs.
CalStyle& TestStyle();

}  // namespace veltrin::testing
