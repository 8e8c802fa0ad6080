/*
 * Turns the outcomes of a stamping batch or an undo into translated text, with no state kept
 * between calls. The summaries count outcomes and pick one sentence by which counts are above
 * zero; the reports give one line per file. FailureReason words a stamping failure for the report.
 */
#include "control/batch_summary.h"

#include "core/text.h"
#include "platform/ui_text.h"

namespace veltrin {

namespace {

constexpr char kContext[] = "BatchSummary";

// Paths are bytes in the local encoding, so they are decoded as such for display.
QString PathText(const std::filesystem::path& path) { return QString::fromLocal8Bit(path.native()); }

QString Text(const char* text) { return UiTranslate(kContext, text); }

// Notes on a photo dated all the same, as the command line lists them.
QString NotesText(const std::vector<StampNote>& notes) {
    QString text;
    for (const StampNote note : notes) {
        if (!text.isEmpty()) text += u' ';
        text += UiTranslate(kStampNoteContext, StampNoteText(note));
    }
    return text;
}

}  // namespace

// The stop is tested first, then failures, then file times. Five Updated, one FileTimeOnly and two
// Failed give 5 updated, 1 file time only, 2 failed; with three NotStarted added, the text is
// "Stopped: 6 updated, 2 failed, 3 left as they were".
QString StampSummary(const std::vector<FileOutcome>& outcomes) {
    int updated = 0, fileTimeOnly = 0, failed = 0, notStarted = 0;
    for (const FileOutcome& o : outcomes) {
        switch (o.kind) {
            case FileOutcome::Kind::Updated:
                ++updated;
                break;
            case FileOutcome::Kind::FileTimeOnly:
                ++fileTimeOnly;
                break;
            case FileOutcome::Kind::SamePhoto:
                break;  // dated under its first name, counted there
            case FileOutcome::Kind::NotStarted:
                ++notStarted;
                break;
            case FileOutcome::Kind::NotAPhoto:
            case FileOutcome::Kind::Failed:
                ++failed;
                break;
        }
    }
    if (notStarted > 0) {
        // The photos in hand at the stop were finished: every one saved counts as updated.
        const int saved = updated + fileTimeOnly;
        if (failed > 0) {
            // Each arg fills the lowest-numbered marker still left, so the calls must keep the
            // order %1, %2, %3.
            return Text(QT_TRANSLATE_NOOP("BatchSummary",
                                          "Stopped: %1 updated, %2 failed, %3 left as they were - click for details"))
                .arg(saved)
                .arg(failed)
                .arg(notStarted);
        }
        return Text(QT_TRANSLATE_NOOP("BatchSummary", "Stopped: %1 updated, %2 left as they were."))
            .arg(saved)
            .arg(notStarted);
    }
    // From here on `updated` leaves out the photos that got only their file time; they have a
    // number of their own. It is also the count that picks the plural form for %n.
    if (failed > 0 && fileTimeOnly > 0) {
        return UiTranslate(kContext,
                           QT_TRANSLATE_N_NOOP("BatchSummary",
                                               "%n file(s) updated, %1 file time only, %2 failed - click for details"),
                           updated)
            .arg(fileTimeOnly)
            .arg(failed);
    }
    if (failed > 0) {
        return UiTranslate(kContext,
                           QT_TRANSLATE_N_NOOP("BatchSummary", "%n file(s) updated, %1 failed - click for details"),
                           updated)
            .arg(failed);
    }
    if (fileTimeOnly > 0) {
        return UiTranslate(kContext, QT_TRANSLATE_N_NOOP("BatchSummary", "%n file(s) updated, %1 file time only."),
                           updated)
            .arg(fileTimeOnly);
    }
    // Reached too by an empty list, or one with nothing but SamePhoto entries, which then reads as
    // 0 updated.
    return UiTranslate(kContext, QT_TRANSLATE_N_NOOP("BatchSummary", "%n file(s) updated."), updated);
}

QString UndoSummary(const UndoJournal::Outcome& outcome) {
    const int restored = static_cast<int>(outcome.restored.size());
    // Three kinds of file that did not come back become one number: 1 changed, 2 failed and 1 not
    // kept give 4 not restored. UndoReport tells them apart.
    const int left = static_cast<int>(outcome.changed.size() + outcome.failed.size() + outcome.notKept.size());
    if (left == 0) return UiTranslate(kContext, QT_TRANSLATE_N_NOOP("BatchSummary", "%n file(s) restored."), restored);
    return UiTranslate(kContext,
                       QT_TRANSLATE_N_NOOP("BatchSummary", "%n file(s) restored, %1 not restored - click for details"),
                       restored)
        .arg(left);
}

// The error code's text is translated first, then FailureText joins it with the system error. The
// trip through std::string is UTF-8 both ways, so translated letters survive.
QString FailureReason(const Failure& failure, const std::filesystem::path& file) {
    QString message = UiTranslate(kSaveErrorContext, SaveErrorText(failure.code));
    // The one text that names its file.
    if (failure.code == SaveError::BadPicture) message = message.arg(PathText(file.filename()));
    return QString::fromStdString(FailureText(message.toStdString(), failure.systemError));
}

// Lines keep the order of `outcomes`. SamePhoto entries get a line here although StampSummary does
// not count them, so a report can be longer than the summary's numbers add up to. Only NotAPhoto
// and Failed set the failed flag, the same two kinds the summary counts as failed.
std::vector<ReportLine> StampReport(const std::vector<FileOutcome>& outcomes) {
    std::vector<ReportLine> lines;
    lines.reserve(outcomes.size());
    for (const FileOutcome& o : outcomes) {
        switch (o.kind) {
            case FileOutcome::Kind::Updated:
                lines.push_back(
                    {o.path, Text(QT_TRANSLATE_NOOP("BatchSummary", "updated")), NotesText(o.notes), false});
                break;
            case FileOutcome::Kind::FileTimeOnly:
                lines.push_back(
                    {o.path,
                     Text(QT_TRANSLATE_NOOP("BatchSummary", "updated (file time only: no selected date field)")),
                     NotesText(o.notes), false});
                break;
            case FileOutcome::Kind::NotAPhoto:
            case FileOutcome::Kind::Failed:
                // `failure` may be unset; the line is then still marked failed, with an empty
                // reason.
                lines.push_back({o.path, Text(QT_TRANSLATE_NOOP("BatchSummary", "failed")),
                                 o.failure ? FailureReason(*o.failure, o.path) : QString(), true});
                break;
            case FileOutcome::Kind::SamePhoto:
                lines.push_back(
                    {o.path,
                     Text(QT_TRANSLATE_NOOP("BatchSummary", "same photo as %1")).arg(PathText(o.samePhotoAs)),
                     {},
                     false});
                break;
            case FileOutcome::Kind::NotStarted:
                // Not marked failed: a stop left this file as it was.
                lines.push_back({o.path, Text(QT_TRANSLATE_NOOP("BatchSummary", "not started")), {}, false});
                break;
        }
    }
    return lines;
}

// Groups the files by what became of them, not by their order in the batch. Every line but the
// restored ones is marked failed, so the marked lines number the same as `left` in UndoSummary.
std::vector<ReportLine> UndoReport(const UndoJournal::Outcome& outcome) {
    const QString restored = Text(QT_TRANSLATE_NOOP("BatchSummary", "restored"));
    const QString notRestored = Text(QT_TRANSLATE_NOOP("BatchSummary", "not restored"));
    std::vector<ReportLine> lines;
    for (const auto& path : outcome.restored) lines.push_back({path, restored, {}, false});
    for (const auto& path : outcome.changed) {
        lines.push_back(
            {path, notRestored, Text(QT_TRANSLATE_NOOP("BatchSummary", "Changed since the batch: left alone.")), true});
    }
    // The outcome is used here only for its paths, so these lines carry no reason.
    for (const auto& path : outcome.failed) lines.push_back({path, notRestored, {}, true});
    for (const auto& path : outcome.notKept) {
        lines.push_back({path, notRestored,
                         Text(QT_TRANSLATE_NOOP("BatchSummary", "Its previous content could not be kept.")), true});
    }
    return lines;
}

}  // namespace veltrin
