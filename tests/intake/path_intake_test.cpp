/*
 * Pins down how dropped or pasted items become a list of photo paths. IsPhotoItem judges one path,
 * by its name first and by the file's first bytes where the name does not settle it, while
 * ResolveShortcut follows a symbolic link or a .desktop link to its target. CollectDroppedFiles
 * joins the two: photos are kept as given, shortcuts are replaced by their targets, the rest is
 * left out, and the order stays. PathsFromUriList works on text alone, so its cases name paths
 * that need not exist, whereas the other tests build real files in a temporary directory.
 */
#include "photos/path_intake.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteText;

// Names of files that do not exist: the name alone decides.
TEST(APhotoItem, isNamedJpgOrJpegInAnyLetterCase) {
    // Only the last extension counts, so photo.jpg.bak fails, and it needs its dot: ".jpg" passes
    // with nothing before it, "jpg" does not. The jpeg field means "taken as a photo", which is
    // why the PNG and WebP names expect true.
    const struct {
        const char* path;
        bool jpeg;
    } cases[] = {
        {"a.jpg", true},       {"a.JPG", true},      {"a.Jpg", true},      {"a.jpeg", true},
        {"a.JPEG", true},      {".jpg", true},       {"/x/y.jpEg", true},  {"a.jpe", false},
        {"a.jfif", false},     {"photo.jpg.bak", false}, {"jpg", false},   {"a.png", true},
        {"a.WebP", true},      {"a.bmp", false},     {"a.jpg ", false},    {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPhotoItem(c.path), c.jpeg) << c.path;
}

// What a file holds decides where its name does not: a photo saved without its
// extension is taken, a text or a pipe is not, and a shortcut is followed instead.
TEST(APhotoItem, isAFileWhoseFirstBytesAFormatRecognisesWhateverItsName) {
    TempDir dir;
    const std::string jpeg = "\xFF\xD8\xFF\xE0 rest of no concern here";
    WriteText(dir / "photo", jpeg);
    WriteText(dir / "photo.txt", jpeg);
    // This file and the next share only the first byte of a JPEG's FF D8 opening, so a reader that
    // stops at one matching byte, or reads past a one-byte file, shows up here.
    WriteText(dir / "notes", "\xFF not a photo");
    WriteText(dir / "short", "\xFF");
    WriteText(dir / "empty", "");
    fs::create_directories(dir / "folder");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it. The kind of file has to be settled before its content is read.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "photo", dir / "link");
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"photo", true}, {"photo.txt", true}, {"notes", false}, {"short", false}, {"empty", false},
        {"folder", false}, {"pipe", false}, {"link", false}, {"missing", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPhotoItem(dir / c.name), c.taken) << c.name;

    std::vector<fs::path> dropped;
    CollectDroppedFiles({dir / "link", dir / "notes", dir / "photo"}, dropped);
    // The same photo comes out twice, once as the link's canonical target and once as the path
    // given: duplicates are not merged.
    EXPECT_EQ(dropped, (std::vector<fs::path>{fs::canonical(dir / "photo"), dir / "photo"}));
}

std::string ThisMachine() {
    // The spare zero byte keeps the name terminated even if gethostname cuts a long one without
    // ending it. The fallback is a host the list accepts anyway, so the case using it still holds.
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
}

TEST(AUriList, givesTheLocalPathsOfItsFileUrlsAsBytesInOrder) {
    using namespace std::string_literals;
    const std::string host = ThisMachine();
    struct Case {
        const char* name;
        std::string list;
        std::vector<fs::path> paths;
    };
    const Case cases[] = {
        {"lines end in CRLF", "file:///home/a/one.jpg\r\nfile:///home/a/two.jpg\r\n", {"/home/a/one.jpg", "/home/a/two.jpg"}},
        {"lines end in LF, the last in nothing", "file:///one.jpg\nfile:///two.jpg", {"/one.jpg", "/two.jpg"}},
        {"comments and empty lines are passed over", "# dragged\r\n\r\nfile:///a.jpg\r\n#file:///b.jpg\r\n", {"/a.jpg"}},
        {"escapes become the bytes they name, UTF-8 or not",
         "file:///photos/caf%E9.jpg\r\nfile:///photos/caf%c3%a9%20x.jpg\r\nfile:///100%25.jpg\r\n",
         {"/photos/caf\xE9.jpg", "/photos/caf\xC3\xA9 x.jpg", "/100%.jpg"}},
        {"unescaped bytes are kept as they are", "file:///caf\xE9.jpg\r\n", {"/caf\xE9.jpg"}},
        {"this machine by any of its names",
         "file://localhost/a.jpg\r\nfile://LocalHost/b.jpg\r\nfile://" + host + "/c.jpg\r\nfile:/d.jpg\r\nFILE:///e.jpg\r\n",
         {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg", "/e.jpg"}},
        {"other schemes and other machines are skipped",
         "http://example.invalid/a.jpg\r\nfile:///kept.jpg\r\nsmb://server/share/b.jpg\r\n"
         "file://other.invalid/c.jpg\r\nfilex:///d.jpg\r\n/plain/path.jpg\r\n",
         {"/kept.jpg"}},
        {"bad escapes are skipped", "file:///a%2.jpg\r\nfile:///b%G1.jpg\r\nfile:///c%\r\nfile:///d%4", {}},
        {"relative paths and a missing path are skipped", "file:a.jpg\r\nfile://a.jpg\r\nfile://\r\nfile:\r\n", {}},
        {"a NUL, escaped or not, is skipped", "file:///a%00b.jpg\r\nfile:///c\0d.jpg\r\nfile:///e.jpg\r\n"s, {"/e.jpg"}},
        {"a query or fragment is skipped", "file:///a.jpg?size=1\r\nfile:///b.jpg#top\r\nfile:///c%23d%3F.jpg\r\n",
         {"/c#d?.jpg"}},
        {"duplicates stay in list order", "file:///b.jpg\r\nfile:///a.jpg\r\nfile:///b.jpg\r\n",
         {"/b.jpg", "/a.jpg", "/b.jpg"}},
        {"a NUL ending the list ends it", "file:///a.jpg\r\nfile:///b.jpg\0"s, {"/a.jpg", "/b.jpg"}},
        {"blanks around a line are no part of it", "  file:///a.jpg \t\r\n", {"/a.jpg"}},
        {"an empty list", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PathsFromUriList(c.list), c.paths) << c.name;
}

class ShortcutTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir because its initializer uses it. The space in the name makes a URL to it
    // need %20, and the text written in SetUp has no JPEG signature, so this target passes by its
    // name.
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
    // With CRLF endings, a carriage return left on the URL value would become part of the path and
    // the target would not be found.
    const auto link = Desktop("photo.desktop", "[Desktop Entry]\r\nName=x\r\nType=Link\r\nURL=file://" +
                                                   dir.path().string() + "/photo%20one.jpg\r\n");
    fs::path target;
    ASSERT_TRUE(ResolveShortcut(link, target));
    // Compared with the path as the URL spells it, whereas a symbolic link's target is expected in
    // canonical form.
    EXPECT_EQ(target, photo);
}

TEST_F(ShortcutTest, rejectsWhatIsNotALinkToAJpegFile) {
    fs::create_directories(dir / "folder.jpg");
    // A symbolic link may name a target that does not exist yet, which lets the loop be closed by
    // the next line.
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "folder.jpg", dir / "to-folder");
    fs::create_symlink(dir / "missing.jpg", dir / "dangling");
    WriteText(dir / "notes.txt", "x");
    fs::create_symlink(dir / "notes.txt", dir / "to-text");
    const auto url = "URL=file://" + dir.path().string();
    // Several entries differ from a working shortcut in one point: app.desktop and
    // wrong-group.desktop carry the URL of the real photo and fail only by their type or group.
    // The folder.jpg entries show that a photo's name is not enough when the target is a
    // directory.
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
        // The preset value proves that a refusal leaves the caller's path untouched.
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
    // notes.txt is never created here, and a path that is neither photo nor shortcut drops out
    // without disturbing its neighbours. The empty other.jpg is taken by name, both times it is
    // listed.
    CollectDroppedFiles({dir / "other.jpg", dir / "notes.txt", dir / "shortcut", linkToJpg, dir / "other.jpg"},
                        dropped);
    // A link named like a JPEG is kept as it is; its target is what a save rewrites.
    EXPECT_EQ(dropped, (std::vector<fs::path>{dir / "other.jpg", fs::canonical(photo), linkToJpg, dir / "other.jpg"}));
}

}  // namespace
}  // namespace veltrin
