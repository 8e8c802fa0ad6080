#include "control/photo_controller.h"

#include "control/batch_summary.h"
#include "control/in_order.h"

#include <algorithm>
#include <utility>

#include "core/hints.h"
#include "filesafety/drop_record.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "platform/ui_text.h"

namespace veltrin {

namespace {

// Every date field the photo has gets the day, keeping its own time of day; none is
// created, since a field the photo lacks shows it on no other day.
StampOptions AgreeingDates(StampOptions o) {
    o.update_datetime = o.update_datetime_original = o.update_datetime_digitized = true;
    o.insert_datetime_original = false;
    o.update_xmp_iptc = true;
    o.update_file_timestamp = true;
    o.retain_time = true;
    return o;
}

}  // namespace

// An operation on the undo stack: its first run has happened by the time it is pushed;
// each redo after an undo runs it again.
class PhotoController::OperationCommand : public QUndoCommand {
public:
    OperationCommand(PhotoController& controller, std::unique_ptr<DateOperation> operation)
        : controller_(controller), operation_(std::move(operation)) {
        setText(operation_->Text());
    }
    DateOperation& Operation() { return *operation_; }

    void undo() override {
        // Called before the stack moves down: this one is at index - 1.
        std::vector<DateOperation*> earlier;
        for (int i = 0; i + 1 < controller_.undoStack_.index(); ++i) earlier.push_back(&controller_.OperationAt(i));
        controller_.UndoOperation(*operation_, std::move(earlier));
        // Its dates are not known here: once given back, it cannot be done again. The
        // stack lets the command go at once; the undo running reads the operation.
        if (operation_->What() == DateOperation::Kind::Interrupted) {
            controller_.retired_ = std::move(operation_);
            setObsolete(true);
        }
    }
    void redo() override {
        if (std::exchange(pushed_, false)) return;
        controller_.RunOperation(*operation_, false);
    }

private:
    PhotoController& controller_;
    std::unique_ptr<DateOperation> operation_;
    bool pushed_ = true;
};

DateOperation& PhotoController::OperationAt(int index) {
    // The stack hands its commands out read-only; each is one of ours, and ours to run.
    auto* command = const_cast<QUndoCommand*>(undoStack_.command(index));
    return static_cast<OperationCommand*>(command)->Operation();
}

PhotoController::PhotoController(const Context& context, QObject* parent)
    : QObject(parent), context_(context), runner_(this) {
    undoStack_.setUndoLimit(kUndoLevels);
    connect(&runner_, &BatchRunner::runningChanged, this, &PhotoController::busyChanged);
}

PhotoController::~PhotoController() = default;

bool PhotoController::DropPhotos(const CalendarDay& day, const std::vector<std::filesystem::path>& paths) {
    std::vector<DateTarget> targets;
    for (const auto& path : paths) targets.push_back({path, day});
    return RunStampBatch(DateOperation::Kind::Drop, std::move(targets), kHintDrop, context_.options);
}

bool PhotoController::MovePhoto(const CalendarDay& from, const CalendarDay& to, const std::filesystem::path& photo) {
    if (Busy()) return false;
    if (from == to) {
        // Back on the day it was dragged from: nothing to write.
        emit statusMessage(StampSummary({}));
        return true;
    }
    return RunStampBatch(DateOperation::Kind::Move, {{photo, to}}, kHintDragPhoto, context_.options);
}

bool PhotoController::SetExactTime(const CalendarDay& day, const std::filesystem::path& photo,
                                   const ChosenTime& time) {
    return RunStampBatch(DateOperation::Kind::ExactTime, {{photo, day, time}}, kHintExactTime, context_.options);
}

bool PhotoController::MakeDatesAgree(const CalendarDay& day, const std::filesystem::path& photo) {
    return RunStampBatch(DateOperation::Kind::DatesAgree, {{photo, day}}, kHintDrop,
                         AgreeingDates(context_.options));
}

bool PhotoController::RunStampBatch(DateOperation::Kind kind, std::vector<DateTarget> targets, int hint,
                                    const StampOptions& options) {
    if (Busy() || targets.empty()) return false;
    if (options.Validate()) {
        // Said once for the drop, not once for every file of it.
        emit statusMessage(UiTranslate(kSaveErrorContext, SaveErrorText(SaveError::NothingToDo)));
        return false;
    }
    // Each operation keeps its photos' previous contents apart from every other's.
    std::unique_ptr<UndoJournal> journal;
    if (context_.journal) journal = std::make_unique<UndoJournal>(context_.journal->Folder());
    running_ = std::make_unique<DateOperation>(kind, std::move(targets), options, hint, std::move(journal));
    RunOperation(*running_, true);
    return dating_;
}

void PhotoController::RunOperation(DateOperation& operation, bool first) {
    // Where each photo lay before, for an undo: the store moves it as it is done.
    std::vector<std::optional<CalendarDay>> before;
    for (const DateTarget& target : operation.Targets()) {
        const DayPhotos* was = context_.store.FindDayOfPhoto(target.photo);
        before.push_back(was ? std::optional(CalendarDay{was->year, was->month, was->day}) : std::nullopt);
    }
    report_.clear();
    leaveUnfinished_ = false;
    BatchUndo* undo = operation.Undo();
    auto job = std::make_shared<StampJob>(StampJob{operation.Targets(), operation.Options(),
                                                   undo ? &undo->Journal() : nullptr, context_.hooks,
                                                   context_.lockWait, context_.store.ThumbnailRatio(),
                                                   context_.window, context_.dropRecords, &leaveUnfinished_});
    const int total = static_cast<int>(job->targets.size());
    dating_ = runner_.Start(
        total,
        [this, job, undo, before = std::move(before)](BatchRunner::Control& control) {
            if (undo) undo->Begin();
            std::size_t index = 0;
            DateStampBatch(*job, control, [&](StampedPhoto stamped) {
                control.Post([this, undo, day = job->targets[index].day, stamped = std::move(stamped),
                              was = before[index]]() mutable { FileStamped(day, std::move(stamped), was, undo); });
                ++index;
            });
        },
        [this, &operation, first] { StampBatchEnded(operation, first); });
}

void PhotoController::FileStamped(const CalendarDay& day, StampedPhoto stamped, std::optional<CalendarDay> before,
                                  BatchUndo* undo) {
    // A photo that could not be dated stays where it was, with its file and its dates.
    const FileOutcome& outcome = stamped.outcome;
    if (outcome.Saved()) {
        context_.store.PlacePhoto(day, outcome.path, std::move(stamped.thumbnail), std::move(stamped.dates));
        if (undo) undo->Updated(outcome.path, before);
        emit photosChanged();
    } else if (outcome.kind == FileOutcome::Kind::SamePhoto && before && outcome.path != outcome.samePhotoAs &&
               SavedInBatch(outcome.samePhotoAs)) {
        // Shown under another of its names, the photo now shows under its first: one
        // thumbnail of it, which an undo puts back where this one was.
        context_.store.RemovePhoto(outcome.path);
        if (undo) undo->AlsoBefore(outcome.samePhotoAs, before);
        emit photosChanged();
    }
    report_.push_back(std::move(stamped.outcome));
}

bool PhotoController::SavedInBatch(const std::filesystem::path& photo) const {
    return std::any_of(report_.rbegin(), report_.rend(),
                       [&](const FileOutcome& o) { return o.path == photo && o.Saved(); });
}

void PhotoController::StampBatchEnded(DateOperation& operation, bool first) {
    dating_ = false;
    // Each outcome was told in the order of the targets: those after the last were never begun.
    const std::vector<DateTarget>& targets = operation.Targets();
    for (std::size_t i = report_.size(); i < targets.size(); ++i) {
        FileOutcome left;
        left.path = targets[i].photo;
        left.kind = FileOutcome::Kind::NotStarted;
        report_.push_back(std::move(left));
    }
    QString line = StampSummary(report_);
    // Once for the drop, in the line that ends it, so that the summary stays in view.
    if (operation.Undo() && operation.Undo()->Journal().Incomplete()) {
        line += u' ' + tr("This drop cannot be fully undone: the previous content of some photos could not be kept.");
    }
    emit statusMessage(line);
    const int hint = operation.Hint();
    if (first) {
        // One that changed nothing leaves the operations before it as they were.
        if (running_->Undoable()) {
            undoStack_.push(new OperationCommand(*this, std::move(running_)));
        } else {
            running_.reset();
        }
    }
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
    // Taken over only while nothing else is kept: the journal holds one batch at a time.
    int done = 0;
    if (context_.journal && !Busy() && undoStack_.count() == 0) {
        std::unique_ptr<DateOperation> adopted = DateOperation::Interrupted(*context_.journal);
        done = adopted->Undo()->AdoptInterrupted();
        if (done > 0) undoStack_.push(new OperationCommand(*this, std::move(adopted)));
    }
    int putBack = 0;
    if (context_.journal) {
        for (const UndoJournal::CutShort& write : context_.journal->CutShortWrites()) putBack += write.putBack ? 1 : 0;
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

bool PhotoController::Undo() {
    if (Busy()) return false;
    if (!undoStack_.canUndo()) {
        emit statusMessage(tr("Nothing to undo."));
        return true;
    }
    undoStack_.undo();
    return true;
}

bool PhotoController::Redo() {
    if (Busy()) return false;
    if (undoStack_.canRedo()) undoStack_.redo();
    return true;
}

void PhotoController::UndoOperation(DateOperation& operation, std::vector<DateOperation*> earlier) {
    BatchUndo* undo = operation.Undo();
    auto outcome = std::make_shared<UndoJournal::Outcome>();
    auto restored = std::make_shared<std::vector<BatchUndo::Restored>>();
    const double ratio = context_.store.ThumbnailRatio();
    const SaveHooks* hooks = context_.hooks;
    runner_.Start(
        0,
        [undo, outcome, restored, ratio, hooks](BatchRunner::Control&) { *outcome = undo->Undo(*restored, ratio, hooks); },
        [this, undo, outcome, restored, earlier = std::move(earlier)] {
            for (BatchUndo::Restored& back : *restored) {
                if (back.day) {
                    context_.store.PlacePhoto(*back.day, back.photo, std::move(back.thumbnail), std::move(back.dates));
                } else {
                    context_.store.RemovePhoto(back.photo);
                }
            }
            // What an earlier operation left and this one found is that one's again.
            for (DateOperation* before : earlier) {
                if (BatchUndo* theirs = before->Undo()) theirs->Journal().LaterBatchUndone(undo->Journal().GivenBackFiles());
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

}  // namespace veltrin
