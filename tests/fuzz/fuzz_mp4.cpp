// Opens a movie from arbitrary bytes, reads every date it lists and updates them. The
// first byte picks the switches and the second how the time of day is chosen, as in
// the JPEG target; a movie's own first bytes (a box size) pick a few switches on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "formats/mp4/movie_format.h"
#include "tests/fuzz/fuzz_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const veltrin::StampOptions options = veltrin::fuzzing::SwitchesOf(bytes[0]);
    const veltrin::StampDate date = veltrin::fuzzing::DateOf(bytes[1]);

    static const veltrin::MovieFormat format;
    const std::vector<std::uint8_t> data(bytes, bytes + size);
    std::vector<std::uint8_t> written;
    try {
        const std::unique_ptr<veltrin::DatedFile> movie = format.Open(data, options);
        movie->DateFields();
        movie->DateTakenFromCopies();
        for (const auto kind : {veltrin::DateKind::Taken, veltrin::DateKind::Modified, veltrin::DateKind::Digitized}) {
            movie->DayOf(kind);
            movie->OwnTime(kind);
        }
        if (movie->UpdateDates(date) == veltrin::DatedFile::DateUpdate::FileTimeOnly) return 0;
        // The new file, laid out as the save lays it: every range of the old one inside it.
        for (const veltrin::ContentPiece& piece : movie->NewContent(data.size(), data.size())) {
            if (piece.FromOld()) {
                if (piece.oldOffset > data.size() || piece.oldLength > data.size() - piece.oldOffset) {
                    std::fprintf(stderr, "a range past the end of the old file\n");
                    std::abort();
                }
                written.insert(written.end(), data.begin() + static_cast<std::ptrdiff_t>(piece.oldOffset),
                               data.begin() + static_cast<std::ptrdiff_t>(piece.oldOffset + piece.oldLength));
            } else {
                written.insert(written.end(), piece.made.begin(), piece.made.end());
            }
        }
    } catch (const veltrin::FormatFailure&) {
        return 0;
    }
    // What the engine wrote, it must read again.
    try {
        format.Open(written, options)->DateFields();
    } catch (const veltrin::FormatFailure& refused) {
        std::fprintf(stderr, "the stamped movie does not open again: error %d\n", static_cast<int>(refused.error));
        std::abort();
    }
    return 0;
}
