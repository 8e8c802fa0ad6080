// Stamping many photos at the disk's pace. Saved one after the other, each photo
// waits for its own flush before the next one is read, and the disk idles between
// them. The pipeline writes the new contents of the next photos while the earlier
// ones make their way to the disk, and flushes and renames each only when a window
// of photos in flight is full, or at the end:
//
//   write temp 1, 2, ... n (write-back started)  | flush temp 1, keep old, rename 1 |
//   write temp n+1 | flush temp 2, keep old, rename 2 | ...  | flush folders once
//
// A photo is renamed only after its own new content is on the disk, so that after a
// crash at any point each photo holds its old or its new content. Each photo keeps its
// lock, identity check, undo journal entry and backup exactly as a single save does.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/stamp_options.h"
#include "exif/stamp_date.h"
#include "filesafety/drop_record.h"
#include "filesafety/folder_sync_list.h"
#include "filesafety/leftover_temps.h"
#include "filesafety/photo_save.h"

namespace veltrin {

// What became of one photo.
struct StampResult {
    bool updated = false;            // the file was saved (a date field written, or its file time only)
    bool fileTimeOnly = false;       // saved, but none of the selected date fields exists in the file
    std::optional<Failure> failure;  // why it was not updated; none when it was
    std::vector<StampNote> notes;    // about the file, which did not stop it from being updated
};

// How many photos may be written but not yet flushed and renamed; whichever bound
// is reached first holds the next one back. A photo larger than the bytes alone is
// written once nothing else is in flight.
struct PipelineWindow {
    std::size_t files = 16;
    std::uint64_t bytes = std::uint64_t{256} << 20;
};

class StampPipeline {
public:
    // What became of one photo, told once, in the order the photos were given.
    using Done = std::function<void(const StampResult&)>;

    // The context's journal, hooks and lock wait serve every photo; its folders,
    // when given, get the changed folders instead of the pipeline flushing them. The
    // record, when given, lists the photos in the order they are given (Stamp and
    // Tell alike) and hears of each one saved.
    explicit StampPipeline(const SaveContext& context, PipelineWindow window = {}, DropRecord* record = nullptr);
    StampPipeline(const StampPipeline&) = delete;
    StampPipeline& operator=(const StampPipeline&) = delete;
    // Abandons what is still in flight.
    ~StampPipeline();

    // Reads and dates the photo under its lock, completes the oldest photos in flight
    // until it fits the window, and writes its new content beside it.
    void Stamp(const std::filesystem::path& path, const StampDate& date, const StampOptions& options, Done done);
    // A result known without reading the photo (the caller refused it), told in its
    // place among the others. `listed`: whether it is one of the record's photos; a
    // photo named again under another name is not.
    void Tell(const StampResult& result, Done done, bool listed = true);
    // Completes every photo in flight, in order, then flushes the changed folders.
    void Finish();
    // Stops: the photos in flight are not renamed, their temporary files go, and they
    // keep their old content; nothing is told of them.
    void Abandon();

private:
    struct InFlight {
        std::optional<PhotoFile> file;  // none: the result is known already
        StampResult result;
        Done done;
        std::size_t index;              // its place among the photos given
    };

    // Completes the oldest photos until one of `size` bytes fits the window.
    void MakeRoom(std::uint64_t size);
    void CompleteOldest();

    SaveContext context_;
    PipelineWindow window_;
    FolderSyncList folders_;
    LeftoverTemps leftovers_;
    std::deque<InFlight> inFlight_;
    std::size_t files_ = 0;     // in flight with a temporary file
    std::uint64_t bytes_ = 0;   // their sizes
    DropRecord* record_;
    std::size_t given_ = 0;     // photos of the record's list given so far
};

}  // namespace veltrin
