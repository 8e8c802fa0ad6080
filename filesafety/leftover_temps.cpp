#include "filesafety/leftover_temps.h"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <unistd.h>

#include "filesafety/in_place_write.h"
#include "filesafety/safe_replace.h"

namespace veltrin {

namespace {

bool IsTempName(std::string_view name) {
    return name.size() > 1 + kTempMark.size() + kTempRandomLength && name.front() == '.' &&
           name.substr(name.size() - kTempRandomLength - kTempMark.size(), kTempMark.size()) == kTempMark;
}

}  // namespace

LeftoverTemps::Found& LeftoverTemps::In(const std::filesystem::path& folder) {
    auto listed = found_.find(folder);
    if (listed != found_.end()) return listed->second;
    Found& found = found_[folder];
    // An unreadable folder has none.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (IsTempName(name)) found.temps.emplace_back(name);
        if (IsGuardName(name)) found.guards.emplace_back(name);
    }
    return found;
}

void LeftoverTemps::RemoveBeside(const std::filesystem::path& photo) {
    const std::filesystem::path folder = photo.parent_path();
    std::vector<std::string>& names = In(folder).temps;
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

std::optional<int> LeftoverTemps::PutBackBeside(const std::filesystem::path& photo, const struct stat& locked) {
    const std::filesystem::path folder = photo.parent_path();
    std::vector<std::string>& guards = In(folder).guards;
    if (guards.empty()) return std::nullopt;
    // The inode in its name ties a guard to the file, whichever of its names it was
    // written through.
    const auto guard = std::find_if(guards.begin(), guards.end(),
                                    [&](const std::string& name) { return IsGuardOf(name, locked.st_ino); });
    if (guard == guards.end()) return std::nullopt;
    const int error = PutBackGuard(photo, locked, folder / *guard);
    // Tried once: a guard that could not be written back stays for the next batch.
    guards.erase(guard);
    return error;
}

}  // namespace veltrin
