// Temporary files that a process killed in the middle of a save left beside photos
// (".<photo name>.veltrin-XXXXXX"). Nothing else ever removes them, so a batch takes
// them away as it passes each photo again.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veltrin {

class LeftoverTemps {
public:
    // Removes the temporary files of this photo (a rewrite target) that were in its
    // folder when the batch first came to it. The caller holds the photo's lock: a
    // save in progress holds it as long as its temporary file exists, so none of them
    // belongs to a live save. A photo whose name was cut short in its temporary
    // files' names shares them with others: they are left alone.
    void RemoveBeside(const std::filesystem::path& photo);

private:
    // The names in each folder seen so far that look like temporary files, listed
    // once per folder so that a batch of many photos in one folder stays linear.
    std::map<std::filesystem::path, std::vector<std::string>> found_;
};

}  // namespace veltrin
