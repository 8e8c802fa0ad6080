#include "photos/path_intake.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteText;

TEST(IsJpegPathTest, acceptsJpgAndJpegInAnyLetterCaseOnly) {
    const struct {
        const char* path;
        bool jpeg;
    } cases[] = {
        {"a.jpg", true},       {"a.JPG", true},      {"a.Jpg", true},      {"a.jpeg", true},
        {"a.JPEG", true},      {".jpg", true},       {"/x/y.jpEg", true},  {"a.jpe", false},
        {"a.jfif", false},     {"photo.jpg.bak", false}, {"jpg", false},   {"a.png", false},
        {"a.jpg ", false},     {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsJpegPath(c.path), c.jpeg) << c.path;
}

class ShortcutTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path photo = dir / "photo one.jpg";
    void SetUp() override { WriteText(photo, "not checked here"); }

    fs::path Desktop(const std::string& name, const std::string& body) {
        const fs::path p = dir / name;
        WriteText(p, body);
        return p;
    }
};

TEST_F(ShortcutTest, followsSymbolicLinksToTheirFinalTarget) {
    fs::create_symlink(photo, dir / "hop1");
    fs::create_symlink(dir / "hop1", dir / "hop2");
    fs::path target;
    ASSERT_TRUE(ResolveShortcut(dir / "hop2", target));
    EXPECT_EQ(target, fs::canonical(photo));
}

TEST_F(ShortcutTest, followsDesktopLinkFilesWithEscapedUrls) {
    const auto link = Desktop("photo.desktop", "[Desktop Entry]\r\nName=x\r\nType=Link\r\nURL=file://" +
                                                   dir.path().string() + "/photo%20one.jpg\r\n");
    fs::path target;
    ASSERT_TRUE(ResolveShortcut(link, target));
    EXPECT_EQ(target, photo);
}

TEST_F(ShortcutTest, rejectsWhatIsNotALinkToAJpegFile) {
    fs::create_directories(dir / "folder.jpg");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "folder.jpg", dir / "to-folder");
    fs::create_symlink(dir / "missing.jpg", dir / "dangling");
    WriteText(dir / "notes.txt", "x");
    fs::create_symlink(dir / "notes.txt", dir / "to-text");
    const auto url = "URL=file://" + dir.path().string();
    const fs::path items[] = {
        dir / "notes.txt",
        dir / "loop-a",
        dir / "to-folder",
        dir / "dangling",
        dir / "to-text",
        Desktop("app.desktop", "[Desktop Entry]\nType=Application\n" + url + "/photo%20one.jpg\n"),
        Desktop("web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.invalid/a.jpg\n"),
        Desktop("folder.desktop", "[Desktop Entry]\nType=Link\n" + url + "/folder.jpg\n"),
        Desktop("chain.desktop", "[Desktop Entry]\nType=Link\n" + url + "/app.desktop\n"),
        Desktop("relative.desktop", "[Desktop Entry]\nType=Link\nURL=file://photo.jpg\n"),
        Desktop("badescape.desktop", "[Desktop Entry]\nType=Link\n" + url + "/x%2.jpg\n"),
        Desktop("nul.desktop", "[Desktop Entry]\nType=Link\n" + url + "/x%00.jpg\n"),
        Desktop("wrong-group.desktop", "[Other]\nType=Link\n" + url + "/photo%20one.jpg\n"),
    };
    for (const auto& item : items) {
        fs::path target = "unchanged";
        EXPECT_FALSE(ResolveShortcut(item, target)) << item;
        EXPECT_EQ(target, "unchanged") << item;
    }
}

TEST_F(ShortcutTest, collectsJpegPathsAndShortcutTargetsInOrder) {
    fs::create_symlink(photo, dir / "shortcut");
    WriteText(dir / "other.jpg", "");
    const fs::path linkToJpg = dir / "link.jpg";
    fs::create_symlink(photo, linkToJpg);

    std::vector<fs::path> dropped;
    CollectDroppedFiles({dir / "other.jpg", dir / "notes.txt", dir / "shortcut", linkToJpg, dir / "other.jpg"},
                        dropped);
    // A link named like a JPEG is kept as it is; its target is what a save rewrites.
    EXPECT_EQ(dropped, (std::vector<fs::path>{dir / "other.jpg", fs::canonical(photo), linkToJpg, dir / "other.jpg"}));
}

}  // namespace
}  // namespace veltrin
