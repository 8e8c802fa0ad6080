// The Qt application and the calendar style that the calendar tests share.
#pragma once

#include "calendar/cal_style.h"

namespace veltrin::testing {

// The style with its fonts made, as the main frame makes it; alive while the tests run.
CalStyle& TestStyle();

}  // namespace veltrin::testing
