/*
 * Builds the record of one dating action and words its name for the undo stack. An operation given
 * a journal owns it and wraps it in a BatchUndo, while one taken over from a killed process
 * borrows the caller's. The name comes from the kind and the first target.
 */
#include "control/date_operation.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <utility>

#include "filesafety/undo_journal.h"

namespace veltrin {

namespace {


QString NameOf(const std::filesystem::path& photo) { return QFile::decodeName(photo.filename().c_str()); }

}  // namespace

DateOperation::DateOperation(Kind kind, std::vector<DateTarget> targets, const StampOptions& options, int hint,
                             std::unique_ptr<UndoJournal> journal)
    : kind_(kind), targets_(std::move(targets)), options_(options), hint_(hint), ownJournal_(std::move(journal)) {
    // The parameter is moved from by now, so the member is tested; without a journal undo_ stays
    // null.
    if (ownJournal_) undo_ = std::make_unique<BatchUndo>(*ownJournal_);
}

std::unique_ptr<DateOperation> DateOperation::Interrupted(UndoJournal& journal) {
    auto operation = std::make_unique<DateOperation>(Kind::Interrupted, std::vector<DateTarget>{}, StampOptions{}, 0, nullptr);
    // Only a reference is kept, so the caller's journal must outlive the operation.
    operation->undo_ = std::make_unique<BatchUndo>(journal);
    return operation;
}

// The journal goes after the record that refers to it.
DateOperation::~DateOperation() { undo_.reset(); }

QString DateOperation::DayText(const CalendarDay& day) {
    // The order and marks of a written date are the language's.
    return QLocale().toString(QDate(day.year, day.month, day.day), tr("d MMMM yyyy"));
}

QString DateOperation::Text() const {
    if (kind_ == Kind::Interrupted || targets_.empty()) return tr("interrupted drop");
    const DateTarget& first = targets_.front();
    switch (kind_) {
    case Kind::Drop:
        return tr("drop of %n photo(s) on %1", nullptr, static_cast<int>(targets_.size())).arg(DayText(first.day));
    case Kind::Move:
        // Both values go in by one arg call, so a "%2" inside a file's name is not replaced by the
        // day.
        return tr("move of %1 to %2").arg(NameOf(first.photo), DayText(first.day));
    case Kind::ExactTime:
        return tr("exact time of %1").arg(NameOf(first.photo));
    case Kind::DatesAgree:
        return tr("dates made to agree in %1").arg(NameOf(first.photo));
    case Kind::Interrupted:
        break;
    }
    return tr("interrupted drop");
}

}  // namespace veltrin
