// Writing one day into one photo file: the engine's part of a drop.
#pragma once

#include <filesystem>

#include "core/settings.h"

namespace veltrin {

// Loads the file, sets the day, writes the dates and saves it. True when the file
// was updated; otherwise the reason is in TheErrorReport(). Never throws the engine's error.
bool StampExifDate(const std::filesystem::path& path, int year, int month, int day, const Options& options);

}  // namespace veltrin
