#include "control/photo_controller.h"

#include "control/batch_summary.h"
#include "control/in_order.h"

#include <algorithm>
#include <utility>

#include "core/hints.h"
#include "core/settings.h"
#include "filesafety/drop_record.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "platform/ui_text.h"

namespace veltrin {

namespace {

bool AnyDateField(const Options& o) {
    return o.update_datetime || o.update_datetime_original || o.update_datetime_digitized;
}

// Every date field the photo has gets the day, keeping its own time of day; none is
// created, since a field the photo lacks shows it on no other day.
Options AgreeingDates(Options o) {
    o.update_datetime = o.update_datetime_original = o.update_datetime_digitized = true;
    o.insert_datetime_original = false;
    o.update_xmp_iptc = true;
    o.update_file_timestamp = true;
    o.retain_time = true;
    return o;
}

}  // namespace

PhotoController::PhotoController(const Context& context, QObject* parent)
    : QObject(parent), context_(context), runner_(this) {
    if (context_.journal) undo_ = std::make_unique<BatchUndo>(*context_.journal);
    connect(&runner_, &BatchRunner::runningChanged, this, &PhotoController::busyChanged);
}

PhotoController::~PhotoController() = default;

bool PhotoController::DropPhotos(const CalendarDay& day, const std::vector<std::filesystem::path>& paths) {
    return RunStampBatch(day, paths, std::nullopt, kHintDrop, context_.settings);
}

bool PhotoController::MovePhoto(const CalendarDay& from, const CalendarDay& to, const std::filesystem::path& photo) {
    if (Busy()) return false;
    if (from == to) {
        // Back on the day it was dragged from: nothing to write.
        emit statusMessage(StampSummary({}));
        return true;
    }
    return RunStampBatch(to, {photo}, std::nullopt, kHintDragPhoto, context_.settings);
}

bool PhotoController::SetExactTime(const CalendarDay& day, const std::filesystem::path& photo,
                                   const ChosenTime& time) {
    return RunStampBatch(day, {photo}, time, kHintExactTime, context_.settings);
}

bool PhotoController::MakeDatesAgree(const CalendarDay& day, const std::filesystem::path& photo) {
    return RunStampBatch(day, {photo}, std::nullopt, kHintDrop, AgreeingDates(context_.settings));
}

bool PhotoController::RunStampBatch(const CalendarDay& day, std::vector<std::filesystem::path> paths,
                                    std::optional<ChosenTime> time, int hint, const Options& options) {
    if (Busy() || paths.empty()) return false;
    if (!AnyDateField(options)) {
        // Said once for the drop, not once for every file of it.
        emit statusMessage(UiTranslate(kSaveErrorContext, SaveErrorText(SaveError::NothingToDo)));
        return false;
    }
    // Where each photo lay before, for an undo: the store moves it as it is done.
    std::vector<std::optional<CalendarDay>> before;
    for (const auto& path : paths) {
        const DayPhotos* was = context_.store.FindDayOfPhoto(path);
        before.push_back(was ? std::optional(CalendarDay{was->year, was->month, was->day}) : std::nullopt);
    }
    report_.clear();
    SetCanUndo(false);
    leaveUnfinished_ = false;
    auto job = std::make_shared<StampJob>(StampJob{day, std::move(paths), options, time,
                                                   undo_ ? &undo_->Journal() : nullptr, context_.hooks,
                                                   context_.lockWait, context_.store.ThumbnailRatio(),
                                                   context_.window, context_.dropRecords, &leaveUnfinished_});
    BatchUndo* undo = undo_.get();
    const int total = static_cast<int>(job->paths.size());
    dating_ = runner_.Start(
        total,
        [this, job, undo, before = std::move(before)](BatchRunner::Control& control) {
            if (undo) undo->Begin();
            std::size_t index = 0;
            DateStampBatch(*job, control, [&](StampedPhoto stamped) {
                control.Post([this, day = job->day, stamped = std::move(stamped), was = before[index]]() mutable {
                    FileStamped(day, std::move(stamped), was);
                });
                ++index;
            });
        },
        [this, hint, job] { StampBatchEnded(hint, job->paths); });
    return dating_;
}

void PhotoController::FileStamped(const CalendarDay& day, StampedPhoto stamped, std::optional<CalendarDay> before) {
    // A photo that could not be dated stays where it was, with its file and its dates.
    const FileOutcome& outcome = stamped.outcome;
    if (outcome.Saved()) {
        context_.store.PlacePhoto(day, outcome.path, std::move(stamped.thumbnail), std::move(stamped.dates));
        if (undo_) undo_->Updated(outcome.path, before);
        emit photosChanged();
    } else if (outcome.kind == FileOutcome::Kind::SamePhoto && before && outcome.path != outcome.samePhotoAs &&
               SavedInBatch(outcome.samePhotoAs)) {
        // Shown under another of its names, the photo now shows under its first: one
        // thumbnail of it, which an undo puts back where this one was.
        context_.store.RemovePhoto(outcome.path);
        if (undo_) undo_->AlsoBefore(outcome.samePhotoAs, before);
        emit photosChanged();
    }
    report_.push_back(std::move(stamped.outcome));
}

bool PhotoController::SavedInBatch(const std::filesystem::path& photo) const {
    return std::any_of(report_.rbegin(), report_.rend(),
                       [&](const FileOutcome& o) { return o.path == photo && o.Saved(); });
}

void PhotoController::StampBatchEnded(int hint, const std::vector<std::filesystem::path>& paths) {
    dating_ = false;
    // Each outcome was told in the order of the paths: those after the last were never begun.
    for (std::size_t i = report_.size(); i < paths.size(); ++i) {
        FileOutcome left;
        left.path = paths[i];
        left.kind = FileOutcome::Kind::NotStarted;
        report_.push_back(std::move(left));
    }
    QString line = StampSummary(report_);
    // Once for the drop, in the line that ends it, so that the summary stays in view.
    if (undo_ && undo_->Journal().Incomplete()) {
        line += u' ' + tr("This drop cannot be fully undone: the previous content of some photos could not be kept.");
    }
    emit statusMessage(line);
    SetCanUndo(undo_ && !undo_->Empty());
    emit photosChanged();
    emit hintRetired(kHintDrop);
    if (hint != kHintDrop) emit hintRetired(hint);
    SetReport(StampReport(report_));
}

int PhotoController::TellInterruptedDrop() {
    const DropRecord::Interrupted interrupted =
        context_.dropRecords.empty() ? DropRecord::Interrupted{} : DropRecord::TakeInterrupted(context_.dropRecords);
    // At every start, a drop told or not: an undo killed while it wrote into a photo's
    // own file leaves no drop behind, and its photo is put right all the same.
    const int done = undo_ && !Busy() ? undo_->AdoptInterrupted() : 0;
    if (done > 0) SetCanUndo(true);
    int putBack = 0;
    if (undo_) {
        for (const UndoJournal::CutShort& write : undo_->Journal().CutShortWrites()) putBack += write.putBack ? 1 : 0;
    }
    QString line;
    if (interrupted.notSaved > 0 || done > 0) {
        line = tr("The last drop was interrupted: %n photo(s) kept their old date.", nullptr, interrupted.notSaved);
    }
    if (putBack > 0) {
        if (!line.isEmpty()) line += u' ';
        line += tr("%n photo(s) left part-written by a save that was cut short got their previous content back.",
                   nullptr, putBack);
    }
    if (!line.isEmpty()) emit statusMessage(line);
    if (interrupted.notSaved > 0 || done > 0) emit dropInterrupted(interrupted.notSaved, done);
    return interrupted.notSaved;
}

void PhotoController::StopForClose() {
    if (!Busy()) return;
    leaveUnfinished_ = true;
    runner_.Cancel();
}

void PhotoController::CyclePhotos(const CalendarDay& day, bool backward) {
    DayPhotos* photos = context_.store.FindDay(day.year, day.month, day.day);
    if (!photos || photos->photos.size() < 2) return;
    if (backward) {
        context_.store.CycleBackward(*photos);
    } else {
        context_.store.CycleForward(*photos);
    }
    emit photosChanged();
    emit hintRetired(kHintCycle);
}

bool PhotoController::ShowPhotos(const std::vector<std::filesystem::path>& named) {
    if (Busy()) return false;
    auto opened = std::make_shared<OpenedPhotos>();
    const double ratio = context_.store.ThumbnailRatio();
    return runner_.Start(
        0,
        [this, named, opened, ratio](BatchRunner::Control& control) {
            const std::vector<std::filesystem::path> photos = PhotosToOpen(named);
            control.SetTotal(static_cast<int>(photos.size()));
            // Photos without an embedded thumbnail are decoded: on every core, placed
            // in their order, so that the last one a day gets is its current photo.
            InOrder<std::optional<PhotoToShow>>(
                photos.size(), [&](std::size_t i) { return ReadPhotoToShow(photos[i], ratio); },
                [&](std::size_t i, std::optional<PhotoToShow> shown) {
                    control.Post([this, opened, path = photos[i], shown = std::move(shown)]() mutable {
                        opened->Count(shown ? std::optional(shown->day) : std::nullopt);
                        if (shown) {
                            context_.store.PlacePhoto(shown->day, path, std::move(shown->thumbnail),
                                                      std::move(shown->dates));
                        }
                    });
                    control.Advance();
                },
                [&] { return control.Cancelled(); });
        },
        [this, opened] {
            emit statusMessage(tr("%n photo(s) shown, %1 unreadable.", nullptr, opened->shown).arg(opened->unreadable));
            if (opened->earliest) emit monthToShow(opened->earliest->year, opened->earliest->month);
            emit photosChanged();
        });
}

bool PhotoController::UndoLastDrop() {
    if (Busy()) return false;
    if (!canUndo_ || !undo_) {
        emit statusMessage(tr("Nothing to undo."));
        return true;
    }
    SetCanUndo(false);
    auto outcome = std::make_shared<UndoJournal::Outcome>();
    auto restored = std::make_shared<std::vector<BatchUndo::Restored>>();
    BatchUndo* undo = undo_.get();
    const double ratio = context_.store.ThumbnailRatio();
    return runner_.Start(
        0, [undo, outcome, restored, ratio](BatchRunner::Control&) { *outcome = undo->Undo(*restored, ratio); },
        [this, outcome, restored] {
            for (BatchUndo::Restored& back : *restored) {
                if (back.day) {
                    context_.store.PlacePhoto(*back.day, back.photo, std::move(back.thumbnail), std::move(back.dates));
                } else {
                    context_.store.RemovePhoto(back.photo);
                }
            }
            emit statusMessage(UndoSummary(*outcome));
            emit photosChanged();
            SetReport(UndoReport(*outcome));
        });
}

void PhotoController::SetReport(std::vector<ReportLine> lines) {
    reportLines_ = std::move(lines);
    // Told last, once the hint bar shows the batch's line that points to it.
    emit reportReady(std::any_of(reportLines_.begin(), reportLines_.end(), [](const ReportLine& l) { return l.failed; }));
}

void PhotoController::SetCanUndo(bool can) {
    if (can == canUndo_) return;
    canUndo_ = can;
    emit undoAvailable(can);
}

}  // namespace veltrin
