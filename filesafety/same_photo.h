// A photo named more than once in one batch: again under its own name, or through a
// symbolic link, a link file's target or a hard link. Saved once for each name, it
// would get a backup holding the new date and stand on the calendar twice: it is
// dated once, under the first name that leads to it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace veltrin {

// For each name, the place of the first name before it that leads to the same file
// (its device and inode, links followed); none for the first name of a file, and for
// a name that leads to no file, which fails on its own.
std::vector<std::optional<std::size_t>> EarlierNamesOfSamePhoto(const std::vector<std::filesystem::path>& names);

}  // namespace veltrin
