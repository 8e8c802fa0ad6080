// One file's stamping as the window's batch and the command line do it.
#include "support/stamp_one.h"

#include "filesafety/folder_sync_list.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

// Each row makes its own photo.jpg in a new folder, stamps it once and compares the whole
// StampResult. The message and the system's reason are checked apart: the text file and the pipe
// are refused with a message alone, while the missing file and the folder also carry the system's
// own words.
TEST(AStampedFile, carriesItsOwnResultWithTheSystemsReason) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        StampOptions options;
        bool updated;
        bool fileTimeOnly;
        const char* message;
        const char* systemReason;
    };
    // With both date fields switched off, the Kodak row expects the file's time to be the one
    // thing updated, which fileTimeOnly reports.
    StampOptions dateTimeOnly;
    dateTimeOnly.update_datetime_original = false;
    dateTimeOnly.update_datetime_digitized = false;
    // The returned function keeps the pointer itself, which is enough because the names passed in
    // are string literals.
    const auto camera = [](const char* file) {
        return [file](const fs::path& p) { fs::copy_file(testing::CorpusDir() / file, p); };
    };
    const Case cases[] = {
        {"dated", camera("canon-ixus.jpg"), StampOptions{}, true, false, "", ""},
        {"file time only", camera("kodak-dc240.jpg"), dateTimeOnly, true, true, "", ""},
        {"not a JPEG", [](const fs::path& p) { testing::WriteText(p, "text"); }, StampOptions{},
         false, false, "Not a photo or video Veltrin can date.", ""},
        {"missing", [](const fs::path&) {}, StampOptions{}, false, false, "Unable to read file.", "No such file or directory"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, StampOptions{},
         false, false, "Unable to read file.", "Is a directory"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, StampOptions{}, false, false,
         "Unable to read file: not a regular file (a pipe, a socket or a device).", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path photo = dir / "photo.jpg";
        c.make(photo);
        FolderSyncList folders;
        const StampResult r = testing::StampOne(photo, StampDate{2007, 3, 15}, c.options, SaveContext{&folders});
        EXPECT_EQ(r.updated, c.updated);
        EXPECT_EQ(r.fileTimeOnly, c.fileTimeOnly);
        // An updated photo has no failure to ask, so it is compared as an empty string, as the
        // rows for success have it.
        EXPECT_EQ(r.failure ? SaveErrorText(r.failure->code) : std::string(), c.message);
        EXPECT_EQ(r.failure ? r.failure->SystemReason() : std::string(), c.systemReason);
        // A folder is listed for syncing just when its file was updated; a refused stamp must
        // leave the list empty.
        EXPECT_EQ(folders.Empty(), !r.updated);
    }
}

}  // namespace
}  // namespace veltrin
