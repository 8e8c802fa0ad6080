/*
 * Takes stamp defaults from the switch table and refuses a choice without a date field.
 */
#include "core/stamp_options.h"

#include "core/switches.h"

namespace veltrin {

StampOptions::StampOptions() {
    for (const SwitchRow& row : Switches()) {
        // A member that no row points to would stay uninitialised.
        if (row.member) this->*row.member = row.defaultValue;
    }
}

bool StampOptions::SelectsAField() const {
    return update_datetime || update_datetime_original || update_datetime_digitized;
}

std::optional<StampOptionsError> StampOptions::Validate() const {
    if (!SelectsAField()) return StampOptionsError::NoDateField;
    return std::nullopt;
}

}  // namespace veltrin
