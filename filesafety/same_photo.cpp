#include "filesafety/same_photo.h"

#include <map>
#include <utility>

#include <sys/stat.h>

namespace veltrin {

std::vector<std::optional<std::size_t>> EarlierNamesOfSamePhoto(const std::vector<std::filesystem::path>& names) {
    std::vector<std::optional<std::size_t>> earlier(names.size());
    std::map<std::pair<dev_t, ino_t>, std::size_t> firstOf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat st {};
        // Taken before any of them is saved: a save by a rename gives the photo a new file.
        if (::stat(names[i].c_str(), &st) != 0) continue;
        const auto [first, isFirst] = firstOf.try_emplace({st.st_dev, st.st_ino}, i);
        if (!isFirst) earlier[i] = first->second;
    }
    return earlier;
}

}  // namespace veltrin
