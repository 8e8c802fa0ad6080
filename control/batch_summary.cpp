#include "control/batch_summary.h"

#include "core/messages.h"
#include "platform/ui_text.h"

namespace veltrin {

namespace {

// The paths of a list, one after the other, as a report names them.
QString JoinPaths(const std::vector<std::filesystem::path>& paths) {
    QString text;
    for (const auto& path : paths) {
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += QString::fromLocal8Bit(path.native());
    }
    return text;
}

}  // namespace

QString StampSummary(const std::vector<FileOutcome>& outcomes) {
    int saved = 0;
    QString failures;
    for (const FileOutcome& o : outcomes) {
        if (o.Saved()) {
            ++saved;
        } else if (o.kind == FileOutcome::Kind::NotAPhoto) {
            failures += UiFormat(kMsgBadJpeg, QString::fromLocal8Bit(o.path.native()));
        } else {
            failures += UiText(o.failure.messageId);
        }
    }
    if (saved == static_cast<int>(outcomes.size())) return UiFormat(kMsgFilesUpdated, saved);
    return UiFormat(kMsgErrorSummary, failures);
}

QString UndoSummary(const UndoJournal::Outcome& outcome) {
    QString text = UiFormat(kMsgFilesRestored, static_cast<int>(outcome.restored.size()));
    if (!outcome.changed.empty()) text += u' ' + UiFormat(kMsgChangedSinceDrop, JoinPaths(outcome.changed));
    if (!outcome.failed.empty()) text += u' ' + UiFormat(kMsgNotRestored, JoinPaths(outcome.failed));
    return text;
}

}  // namespace veltrin
