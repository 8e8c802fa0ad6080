// What the window says when a batch ends: the line in the hint bar, and the report
// that lists every file of the batch with what became of it and why.
#pragma once

#include <QString>

#include <filesystem>
#include <vector>

#include "control/date_stamp_batch.h"
#include "filesafety/failure.h"
#include "filesafety/undo_journal.h"

namespace veltrin {

// One file of the last batch, as its report shows it.
struct ReportLine {
    std::filesystem::path file;
    QString outcome;       // "updated", "failed", ...
    QString reason;        // in the command line's words; empty when there is nothing to add
    bool failed = false;   // the batch did not do what was asked with this file
};

// "3 files updated." when every file got a date field; else how many were updated,
// how many got their file time only, and how many failed, for which the report has
// the details. A batch stopped before some of its files says so, with how many were
// left as they were. A photo's other names in the batch are counted under its first.
QString StampSummary(const std::vector<FileOutcome>& outcomes);

// "3 files restored." when every file came back; else how many did and how many
// did not, for which the report has the details.
QString UndoSummary(const UndoJournal::Outcome& outcome);

// The window's wording of a failure: the command line's (filesafety/failure.h), its
// text translated.
QString FailureReason(const Failure& failure, const std::filesystem::path& file);

// Each file of a drop's batch in the order done, each failure on a line of its own,
// then those a stop left not started.
std::vector<ReportLine> StampReport(const std::vector<FileOutcome>& outcomes);
// Each file of an undo: restored, then left alone, then not written back, then those
// whose previous content was not kept.
std::vector<ReportLine> UndoReport(const UndoJournal::Outcome& outcome);

}  // namespace veltrin
