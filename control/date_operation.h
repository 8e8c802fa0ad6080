// A user's action that dates photos, kept as an object: a date for each photo, the
// options as they were when it was asked for, and what gives each photo back what it
// held before. It runs as a batch beside the window, can be undone, and is done again
// by running the same dates once more. A shifted date, or one taken from a source, is
// one more way of filling in its targets.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <vector>

#include "control/batch_undo.h"
#include "control/date_stamp_batch.h"
#include "core/stamp_options.h"

namespace veltrin {

class UndoJournal;

class DateOperation {
    Q_DECLARE_TR_FUNCTIONS(DateOperation)

public:
    // What the user did, for the name of its undo.
    enum class Kind {
        Drop,         // files dropped on a day
        Move,         // a photo dragged to another day
        ExactTime,    // an exact time chosen for a photo
        DatesAgree,   // a photo's dates made to agree
        Interrupted,  // the part a killed process did of its last drop; it cannot be done again
    };

    // `journal` keeps what each photo held before each run; none: it cannot be undone.
    DateOperation(Kind kind, std::vector<DateTarget> targets, const StampOptions& options, int hint,
                  std::unique_ptr<UndoJournal> journal);
    // The batch a killed process left unfinished, taken over by `journal` at the start:
    // its photos lay on no day of this calendar.
    static std::unique_ptr<DateOperation> Interrupted(UndoJournal& journal);
    ~DateOperation();
    DateOperation(const DateOperation&) = delete;
    DateOperation& operator=(const DateOperation&) = delete;

    Kind What() const { return kind_; }
    const std::vector<DateTarget>& Targets() const { return targets_; }
    const StampOptions& Options() const { return options_; }
    // The hint the user's action retires.
    int Hint() const { return hint_; }
    // The record of its last run; none when it is not kept for an undo.
    BatchUndo* Undo() { return undo_.get(); }
    // Whether its last run left anything to give back.
    bool Undoable() const { return undo_ && !undo_->Empty(); }

    // Its name in the Undo and Redo commands: "drop of 3 photos on 12 May 2019".
    QString Text() const;

private:
    static QString DayText(const CalendarDay& day);

    Kind kind_;
    std::vector<DateTarget> targets_;
    StampOptions options_;
    int hint_;
    std::unique_ptr<UndoJournal> ownJournal_;
    std::unique_ptr<BatchUndo> undo_;
};

}  // namespace veltrin
