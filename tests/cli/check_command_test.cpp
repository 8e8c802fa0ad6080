// `veltrin check`: the lines and the status a script reads, and a stamp with the
// defaults leaving every date a photo carries on the day written.
#include "cli/check_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "cli/stamp_command.h"
#include "support/exiftool.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::CorpusDir;
using testing::TempDir;

struct Outcome {
    int code;
    std::string out, err;
};

// Runs the command inside the test process with string streams for its output, so the tests can
// compare the exact text without starting a program.
Outcome Check(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunCheckCommand(args, out, err);
    return {code, out.str(), err.str()};
}

// 3 February 2011, noon UTC.
void SetModified(const fs::path& p, time_t when = 1296734400) {
    // Access and modification time both get the same whole second. ASSERT_EQ leaves just this
    // helper, so the calling test runs on after a failure here.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// A camera photo (taken 2001-06-09) whose XMP and IPTC copies another tool left on
// older days.
fs::path StaleCopies(const fs::path& to) {
    fs::copy_file(CorpusDir() / "canon-ixus.jpg", to);
    // The copy can inherit read-only permissions from the corpus file. ExifTool has to rewrite it,
    // and later the stamp command does too, so the owner gets write access first.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    testing::ExifTool({"-q", "-overwrite_original", "-XMP-xmp:CreateDate=2003:01:02 03:04:05",
                       "-XMP-dc:Date=2004:05:06", "-XMP-photoshop:DateCreated=2004:05:06",
                       "-IPTC:DateCreated=2004:05:06", "-IPTC:TimeCreated=03:04:05+02:00", to.string()});
    return to;
}

TEST(TheCheckCommand, namesEachDateOnAnotherDayAndSaysWhenAllAgree) {
    // The day of a file time depends on the zone. In UTC the second 992088000 is noon on 9 June
    // 2001; thirteen hours further east it would be 01:00 on the 10th, and the agreeing photo
    // would disagree.
    const testing::ScopedTimeZone utc("UTC0");
    TempDir dir;
    const fs::path stale = StaleCopies(dir / "stale.jpg");
    SetModified(stale);
    const fs::path agreeing = dir / "agreeing.jpg";
    fs::copy_file(CorpusDir() / "canon-ixus.jpg", agreeing);
    SetModified(agreeing, 992088000);  // 2001-06-09 12:00 UTC, its day
    testing::WriteText(dir / "text.jpg", "no photo");

    Outcome r = Check({agreeing.string()});
    EXPECT_EQ(r.code, kCheckAllAgree) << r.err;
    EXPECT_EQ(r.out, agreeing.string() + ": every date says 2001-06-09\n");

    r = Check({stale.string(), agreeing.string()});
    EXPECT_EQ(r.code, kCheckSomeDisagree);
    const std::string s = stale.string();
    // In the order the photo holds them: Exif, then XMP as its packet lists them, IPTC,
    // the file time.
    EXPECT_EQ(r.out, s + ": XMP dc:date says 2004-05-06, not 2001-06-09\n" +                //
                         s + ": XMP photoshop:DateCreated says 2004-05-06, not 2001-06-09\n" +  //
                         s + ": XMP xmp:CreateDate says 2003-01-02, not 2001-06-09\n" +          //
                         s + ": IPTC DateCreated says 2004-05-06, not 2001-06-09\n" +           //
                         s + ": file time says 2011-02-03, not 2001-06-09\n" +                  //
                         agreeing.string() + ": every date says 2001-06-09\n");
    EXPECT_EQ(r.err, "");

    // Opening a pipe that has no writer blocks a plain read, so the command must look at the
    // file's type first; a run that tried to read it would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    r = Check({(dir / "text.jpg").string(), (dir / "missing.jpg").string(), (dir / "notes.txt").string(),
               (dir / "pipe.jpg").string()});
    // Not one of these files could be checked, and the status is the same as for dates that
    // disagree, so a script cannot take it for agreement. The four reasons go to stderr in
    // argument order.
    EXPECT_EQ(r.code, kCheckSomeDisagree);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, (dir / "text.jpg").string() + ": Not a photo or video Veltrin can date.\n" + (dir / "missing.jpg").string() +
                         ": Unable to read file. (No such file or directory)\n" + (dir / "notes.txt").string() +
                         ": skipped: not a JPEG file or a link to one\n" + (dir / "pipe.jpg").string() +
                         ": Unable to read file: not a regular file (a pipe, a socket or a device).\n");

    for (const std::vector<std::string>& usage : {std::vector<std::string>{}, {"--frobnicate", "a.jpg"}}) {
        r = Check(usage);
        EXPECT_EQ(r.code, kCheckUsageError);
        EXPECT_NE(r.err.find("Usage: veltrin check FILE..."), std::string::npos) << r.err;
    }
}

TEST(TheCheckCommand, findsEveryDateAgreeingAfterAStampWithTheDefaults) {
    TempDir dir;
    const fs::path photo = StaleCopies(dir / "photo.jpg");
    const fs::path scan = dir / "scan.jpg";
    fs::copy_file(CorpusDir() / "kodak-dc240.jpg", scan);  // no DateTime
    std::ostringstream out, err;
    // The stamp must set the stale XMP and IPTC copies and the file time along with the Exif
    // dates, and cope with a scan that has no DateTime. If it missed one, the check after it would
    // name that date.
    ASSERT_EQ(RunStampCommand({"--date", "2007-03-15", "--no-backup", photo.string(), scan.string()}, StampOptions{}, out,
                              err),
              kStampAllUpdated)
        << err.str();
    const Outcome r = Check({photo.string(), scan.string()});
    EXPECT_EQ(r.code, kCheckAllAgree) << r.out;
    EXPECT_EQ(r.out, photo.string() + ": every date says 2007-03-15\n" + scan.string() + ": every date says 2007-03-15\n");
}

}  // namespace
}  // namespace veltrin
