// What a process killed in the middle of a save left beside photos: temporary files
// (".<photo name>.veltrin-XXXXXX"), and the guard of a write in place that never ended
// (".<photo name>.veltrin-inplace-<inode>", filesafety/in_place_write.h). Nothing else
// ever finds them, so a batch sees to them as it passes each photo again.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace veltrin {

class LeftoverTemps {
public:
    // Removes the temporary files of this photo (a rewrite target) that were in its
    // folder when the batch first came to it. The caller holds the photo's lock: a
    // save in progress holds it as long as its temporary file exists, so none of them
    // belongs to a live save. A photo whose name was cut short in its temporary
    // files' names shares them with others: they are left alone.
    void RemoveBeside(const std::filesystem::path& photo);

    // Writes back into this photo (a rewrite target) the guard a write in place into
    // its file left when it was cut short, and removes the guard. The caller holds the
    // photo's lock, which every write in place holds for as long as its guard exists,
    // and gives its fstat. None when there is no such guard; else 0 once the content
    // is back, or the errno why it could not be (the guard then stays).
    std::optional<int> PutBackBeside(const std::filesystem::path& photo, const struct stat& locked);

private:
    // The names in a folder that look like leftovers, listed once per folder so that a
    // batch of many photos in one folder stays linear.
    struct Found {
        std::vector<std::string> temps;
        std::vector<std::string> guards;
    };
    Found& In(const std::filesystem::path& folder);

    std::map<std::filesystem::path, Found> found_;
};

}  // namespace veltrin
