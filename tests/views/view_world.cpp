#include "view_world.h"

#include <algorithm>

#include "support/temp_dir.h"

namespace veltrin::testing {

bool RecordingHost::Retired(int hint) const { return std::find(retired.begin(), retired.end(), hint) != retired.end(); }

ViewWorld::ViewWorld(int year, int month, int day, int offset) {
    settings.year = year;
    settings.month = month;
    settings.day = day;
    settings.offset = offset;
}

std::vector<std::filesystem::path> CopyCameraFiles(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> copies;
    for (const auto& name : names) {
        copies.push_back(folder / name);
        std::filesystem::copy_file(CorpusDir() / name, copies.back());
    }
    return copies;
}

}  // namespace veltrin::testing
