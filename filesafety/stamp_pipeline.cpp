#include "filesafety/stamp_pipeline.h"

#include <cerrno>
#include <new>

#include "filesafety/format_failure.h"
#include "formats/format_registry.h"

namespace veltrin {

StampPipeline::StampPipeline(const SaveContext& context, PipelineWindow window, DropRecord* record)
    : context_(context), window_(window), record_(record) {
    if (!context_.folders) context_.folders = &folders_;
    if (!context_.leftovers) context_.leftovers = &leftovers_;
}

StampPipeline::~StampPipeline() { Abandon(); }

void StampPipeline::Stamp(const std::filesystem::path& path, const StampDate& date, const StampOptions& options,
                          Done done) {
    InFlight next{std::nullopt, StampResult{}, std::move(done), given_++};
    try {
        // The lock may be one of the photos in flight, the same file under another name
        // or given twice: they are completed first, which lets their locks go.
        LockWait wait = context_.lockWait;
        wait.waiting = [this, theirs = context_.lockWait.waiting] {
            while (!inFlight_.empty()) CompleteOldest();
            if (theirs) theirs();
        };
        Result<PhotoFile> file = PhotoFile::OpenForSave(path, wait, context_.leftovers);
        if (!file) {
            next.result.failure = file.Error();
        } else {
            const std::unique_ptr<DatedFile> image = OpenDatedFile(file->TakeBytes(), file->Window(), options);
            const DatedFile::DateUpdate update = image->UpdateDates(date);
            const SaveRequest request{options.backup,
                                      options.update_file_timestamp ? image->FileTime() : std::nullopt};
            MakeRoom(static_cast<std::uint64_t>(file->Size()));
            const std::vector<ContentPiece> content = image->NewContent(
                static_cast<std::uint64_t>(file->HeadLength()), static_cast<std::uint64_t>(file->Size()));
            if (const auto failed = file->WriteNew(content, request, context_)) {
                next.result.failure = *failed;
            } else {
                next.result.fileTimeOnly = update == DatedFile::DateUpdate::FileTimeOnly;
                next.result.notes = NotesOf(image->Notes());
                // Part-written by a save cut short, it was whole again before it was read.
                if (file->PutBack()) next.result.notes.insert(next.result.notes.begin(), StampNote::PutBack);
                ++files_;
                bytes_ += static_cast<std::uint64_t>(file->Size());
                next.file.emplace(std::move(*file));
            }
        }
    } catch (const FormatFailure& refused) {
        next.result.failure = FailureOf(refused);
    } catch (const std::bad_alloc&) {
        // A photo too large for the memory left: this file fails, the batch goes on.
        next.result.failure = Failure{SaveError::UnableToRead, ENOMEM};
    }
    inFlight_.push_back(std::move(next));
    while (!inFlight_.empty() && !inFlight_.front().file) CompleteOldest();
}

void StampPipeline::MakeRoom(std::uint64_t size) {
    while (!inFlight_.empty() && (files_ >= window_.files || bytes_ + size > window_.bytes)) CompleteOldest();
}

void StampPipeline::Tell(const StampResult& result, Done done, bool listed) {
    inFlight_.push_back(InFlight{std::nullopt, result, std::move(done), listed ? given_++ : given_});
    while (!inFlight_.empty() && !inFlight_.front().file) CompleteOldest();
}

void StampPipeline::Finish() {
    while (!inFlight_.empty()) CompleteOldest();
    if (context_.folders == &folders_) folders_.SyncAll();
}

void StampPipeline::Abandon() {
    inFlight_.clear();
    files_ = 0;
    bytes_ = 0;
    // The photos completed before are on the disk; their new names are made so too.
    if (context_.folders == &folders_) folders_.SyncAll();
}

void StampPipeline::CompleteOldest() {
    InFlight oldest = std::move(inFlight_.front());
    inFlight_.pop_front();
    if (oldest.file) {
        --files_;
        bytes_ -= static_cast<std::uint64_t>(oldest.file->Size());
        if (const auto failed = oldest.file->Complete()) {
            oldest.result.failure = *failed;
        } else {
            oldest.result.updated = true;
            if (record_) record_->Saved(oldest.index);
        }
        oldest.file.reset();  // the lock goes before the caller hears of it
    }
    if (oldest.done) oldest.done(oldest.result);
}

}  // namespace veltrin
