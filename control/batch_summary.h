// The line the hint bar shows when a batch ends.
#pragma once

#include <QString>

#include <vector>

#include "control/date_stamp_batch.h"
#include "filesafety/undo_journal.h"

namespace veltrin {

// "%d file(s) updated." when every file was saved, else the failures' messages.
QString StampSummary(const std::vector<FileOutcome>& outcomes);

// "%d file(s) restored.", then the files left alone because they changed since the
// batch, then those that could not be written back, each list naming its paths.
QString UndoSummary(const UndoJournal::Outcome& outcome);

}  // namespace veltrin
