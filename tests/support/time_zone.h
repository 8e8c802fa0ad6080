// The time zone for a test, put back when the test ends, failed assertions included.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace veltrin::testing {

// TZ for the guard's life, with the C library told of each change.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz) {
        tz_.emplace("TZ");
        tz_->Set(tz);
        ::tzset();
    }
    ~ScopedTimeZone() {
        tz_.reset();
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<EnvVarGuard> tz_;
};

}  // namespace veltrin::testing
