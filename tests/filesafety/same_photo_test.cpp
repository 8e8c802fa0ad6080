// Names that lead to one photo, told apart before a batch saves any of them.
#include "filesafety/same_photo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "photos/path_intake.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteText;

TEST(NamesOfOnePhoto, pointToTheFirstNameOfTheFileTheyLeadToWhateverTheWayTheyReachIt) {
    TempDir dir;
    const fs::path a = dir / "a.jpg", other = dir / "other.jpg";
    WriteText(a, "one photo");
    WriteText(other, "one photo");  // the same bytes in another file: another photo
    fs::create_directory(dir / "sub");
    fs::create_symlink(a, dir / "link.jpg");
    fs::create_hard_link(a, dir / "sub" / "hard.jpg");
    fs::create_symlink(dir / "link.jpg", dir / "chain.jpg");
    fs::create_symlink(other, dir / "to-other.jpg");
    WriteText(dir / "a.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + a.string() + "\n");
    // The link file's target as a drop takes it in.
    std::vector<fs::path> desktop;
    CollectDroppedFiles({dir / "a.desktop"}, desktop);
    ASSERT_EQ(desktop.size(), 1u);

    struct Case {
        fs::path name;
        std::optional<std::size_t> earlier;
    };
    const Case cases[] = {
        {dir / "missing.jpg", std::nullopt},  // leads nowhere: fails on its own, twice
        {a, std::nullopt},
        {other, std::nullopt},
        {dir / "link.jpg", 1},
        {desktop.front(), 1},
        {dir / "sub" / "hard.jpg", 1},
        {dir / "chain.jpg", 1},
        {dir / "to-other.jpg", 2},
        {dir / "missing.jpg", std::nullopt},
        {a, 1},
        {dir / "sub" / ".." / "a.jpg", 1},
    };
    std::vector<fs::path> names;
    for (const Case& c : cases) names.push_back(c.name);
    const std::vector<std::optional<std::size_t>> earlier = EarlierNamesOfSamePhoto(names);
    ASSERT_EQ(earlier.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(earlier[i], cases[i].earlier) << i << " " << names[i];
    EXPECT_EQ(EarlierNamesOfSamePhoto({}), std::vector<std::optional<std::size_t>>{});
}

}  // namespace
}  // namespace veltrin
