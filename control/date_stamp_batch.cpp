#include "control/date_stamp_batch.h"

#include <cerrno>
#include <new>

#include "exif/jpeg_exif_file.h"
#include "filesafety/drop_record.h"
#include "filesafety/photo_save.h"
#include "filesafety/same_photo.h"
#include "filesafety/undo_journal.h"
#include "photos/thumbnail_maker.h"

namespace veltrin {

namespace {

StampDate DateOf(const StampJob& job) {
    StampDate date{job.day.year, job.day.month, job.day.day};
    if (job.time) {
        date.time = job.time->known ? TimeChoice::Exact : TimeChoice::Unknown;
        date.hour = job.time->hour;
        date.minute = job.time->minute;
        date.second = job.time->second;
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

// Why a file gives no picture, in the words the command line would find for it: the
// read's failure with the system's reason (a pipe, a folder, a dangling link, no
// permission), else the engine's refusal of its bytes. Only read, never written.
Failure WhyNoPicture(const std::filesystem::path& path, const Options& options, const LockWait& wait) {
    try {
        Result<PhotoFile> file = PhotoFile::Open(path, wait);
        if (!file) return file.Error();
        const JpegExifFile image(file->TakeBytes(), options);
    } catch (const JpegExifFile::Error& error) {
        return FailureOfEngine(error);
    } catch (const std::bad_alloc&) {
        return Failure{SaveError::UnableToRead, ENOMEM};
    }
    // A JPEG the engine could date, whose picture cannot be read.
    return Failure{SaveError::BadJpeg};
}

FileOutcome NotAPhoto(const StampJob& job, const std::filesystem::path& path, const std::atomic<bool>* cancelled) {
    FileOutcome outcome;
    outcome.path = path;
    outcome.kind = FileOutcome::Kind::NotAPhoto;
    outcome.failure = WhyNoPicture(path, job.options, LockWait{job.lockWait, cancelled, {}});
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
    const std::vector<std::optional<std::size_t>> earlier = EarlierNamesOfSamePhoto(job.paths);
    // Each photo is whole on disk when it is told done; the folders' new names are
    // flushed once for the batch, before the summary says it is done.
    std::optional<DropRecord> record;
    if (!job.dropRecords.empty()) {
        // A photo counts once there too: its other names never keep an old date of their own.
        std::vector<std::filesystem::path> photos;
        for (std::size_t i = 0; i < job.paths.size(); ++i) {
            if (!earlier[i]) photos.push_back(job.paths[i]);
        }
        record.emplace(job.dropRecords, photos);
    }
    StampPipeline pipeline(ContextOf(job, &control.CancelFlag()), job.window, record ? &*record : nullptr);
    const StampDate date = DateOf(job);
    bool stopped = false;
    std::size_t begun = 0;
    for (std::size_t i = 0; i < job.paths.size(); ++i) {
        if (control.Cancelled() || stopped) break;
        ++begun;
        const std::filesystem::path& path = job.paths[i];
        if (earlier[i]) {
            pipeline.Tell(
                StampResult{},
                [&, outcome = SamePhoto(path, job.paths[*earlier[i]])](const StampResult&) {
                    if (stopped) return;
                    done(StampedPhoto{outcome, QImage(), std::nullopt});
                    control.Advance();
                },
                /*listed=*/false);
            continue;
        }
        // The thumbnail first: it shows the picture as it was, and a file that is no
        // picture never reaches the engine.
        QImage thumbnail;
        if (!MakeThumbnail(path, thumbnail, job.thumbnailRatio)) {
            pipeline.Tell(StampResult{}, [&, path, outcome = NotAPhoto(job, path, &control.CancelFlag())](
                                             const StampResult&) {
                done(StampedPhoto{outcome, QImage(), std::nullopt});
                control.Advance();
            });
            continue;
        }
        pipeline.Stamp(path, date, job.options, [&, path, thumbnail](const StampResult& result) {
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
    const bool cutShort = stopped || begun < job.paths.size();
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
