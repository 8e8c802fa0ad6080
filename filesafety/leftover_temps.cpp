#include "filesafety/leftover_temps.h"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <unistd.h>

#include "filesafety/safe_replace.h"

namespace veltrin {

namespace {

// The folder's names that have the shape of a temporary file of some photo; an
// unreadable folder has none.
std::vector<std::string> ListTemps(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() > 1 + kTempMark.size() + kTempRandomLength && name.front() == '.' &&
            name.substr(name.size() - kTempRandomLength - kTempMark.size(), kTempMark.size()) == kTempMark) {
            names.emplace_back(name);
        }
    }
    return names;
}

}  // namespace

void LeftoverTemps::RemoveBeside(const std::filesystem::path& photo) {
    const std::filesystem::path folder = photo.parent_path();
    auto listed = found_.find(folder);
    if (listed == found_.end()) listed = found_.emplace(folder, ListTemps(folder)).first;
    std::vector<std::string>& names = listed->second;
    // The usual case, a folder without leftovers, costs nothing more per photo.
    if (names.empty()) return;
    const TempName temp = TempNameOf(photo);
    if (!temp.whole) return;
    std::erase_if(names, [&](const std::string& name) {
        if (name.size() != temp.prefix.size() + kTempRandomLength || !name.starts_with(temp.prefix)) return false;
        ::unlink((folder / name).c_str());
        return true;
    });
}

}  // namespace veltrin
