#include "control/date_stamp_batch.h"

#include "filesafety/drop_record.h"
#include "filesafety/format_failure.h"
#include "filesafety/photo_save.h"
#include "filesafety/same_photo.h"
#include "filesafety/undo_journal.h"
#include "formats/format_registry.h"
#include "photos/placeholder_thumbnail.h"
#include "photos/thumbnail_maker.h"

namespace veltrin {

namespace {

StampDate DateOf(const DateTarget& target) {
    StampDate date{target.day.year, target.day.month, target.day.day};
    if (target.time) {
        date.time = target.time->known ? TimeChoice::Exact : TimeChoice::Unknown;
        date.hour = target.time->hour;
        date.minute = target.time->minute;
        date.second = target.time->second;
    }
    return date;
}

SaveContext ContextOf(const StampJob& job, const std::atomic<bool>* cancelled) {
    SaveContext context{nullptr, job.journal, job.hooks};
    context.lockWait.limit = job.lockWait;
    context.lockWait.cancelled = cancelled;
    return context;
}

FileOutcome OutcomeOf(const std::filesystem::path& path, const StampResult& result) {
    FileOutcome outcome;
    outcome.path = path;
    if (!result.updated) {
        outcome.kind = FileOutcome::Kind::Failed;
        outcome.failure = result.failure;
    } else {
        outcome.kind = result.fileTimeOnly ? FileOutcome::Kind::FileTimeOnly : FileOutcome::Kind::Updated;
        outcome.notes = result.notes;
    }
    return outcome;
}

FileOutcome SamePhoto(const std::filesystem::path& path, const std::filesystem::path& first) {
    FileOutcome outcome;
    outcome.path = path;
    outcome.kind = FileOutcome::Kind::SamePhoto;
    outcome.samePhotoAs = first;
    return outcome;
}

}  // namespace

void DateStampBatch(const StampJob& job, BatchRunner::Control& control,
                    const std::function<void(StampedPhoto)>& done) {
    // Told apart before any photo is saved: a save by a rename gives a photo a new file.
    std::vector<std::filesystem::path> paths;
    for (const DateTarget& target : job.targets) paths.push_back(target.photo);
    const std::vector<std::optional<std::size_t>> earlier = EarlierNamesOfSamePhoto(paths);
    // Each photo is whole on disk when it is told done; the folders' new names are
    // flushed once for the batch, before the summary says it is done.
    std::optional<DropRecord> record;
    if (!job.dropRecords.empty()) {
        // A photo counts once there too: its other names never keep an old date of their own.
        std::vector<std::filesystem::path> photos;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!earlier[i]) photos.push_back(paths[i]);
        }
        record.emplace(job.dropRecords, photos);
    }
    StampPipeline pipeline(ContextOf(job, &control.CancelFlag()), job.window, record ? &*record : nullptr);
    bool stopped = false;
    std::size_t begun = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (control.Cancelled() || stopped) break;
        ++begun;
        const std::filesystem::path& path = paths[i];
        if (earlier[i]) {
            pipeline.Tell(
                StampResult{},
                [&, outcome = SamePhoto(path, paths[*earlier[i]])](const StampResult&) {
                    if (stopped) return;
                    done(StampedPhoto{outcome, QImage(), std::nullopt});
                    control.Advance();
                },
                /*listed=*/false);
            continue;
        }
        // The thumbnail first: it shows the picture as it was. Where none can be made the
        // engine still decides, and a photo it dates shows as a placeholder.
        QImage thumbnail;
        if (!MakeThumbnail(path, thumbnail, job.thumbnailRatio)) thumbnail = PlaceholderThumbnail(job.thumbnailRatio);
        pipeline.Stamp(path, DateOf(job.targets[i]), job.options, [&, path, thumbnail](const StampResult& result) {
            // A file left waiting for another program's lock when the batch was stopped
            // was never begun: it is as it was, and no outcome of the batch.
            if (result.failure && result.failure->code == SaveError::Cancelled) stopped = true;
            if (stopped) return;
            StampedPhoto stamped{OutcomeOf(path, result), thumbnail, std::nullopt};
            // The photo is whole under its name by now: what other programs will read.
            if (stamped.outcome.Saved()) stamped.dates = ReadPhotoDates(path);
            done(std::move(stamped));
            control.Advance();
        });
    }
    // A stop comes after the files in hand: those written already are finished.
    pipeline.Finish();
    // Stopped with photos never begun, as the window closes: left as a kill leaves it.
    const bool cutShort = stopped || begun < paths.size();
    const bool leave = cutShort && job.leaveUnfinished && job.leaveUnfinished->load();
    if (leave && record) record->LeaveUnfinished();
    if (job.journal) {
        if (leave) {
            job.journal->LeaveUnfinished();
        } else {
            job.journal->EndBatch();
        }
    }
}

}  // namespace veltrin
