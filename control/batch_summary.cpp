#include "control/batch_summary.h"

#include <algorithm>
#include <initializer_list>

#include "core/messages.h"
#include "platform/ui_text.h"

namespace veltrin {

namespace {

QString PathText(const std::filesystem::path& path) { return QString::fromLocal8Bit(path.native()); }

// A translated message with more numbers than UiFormat takes: each "%d" in turn.
QString FormatNumbers(int messageId, std::initializer_list<int> numbers) {
    QString text = UiText(messageId);
    qsizetype at = 0;
    for (const int n : numbers) {
        at = text.indexOf(QStringLiteral("%d"), at);
        if (at < 0) break;
        const QString value = QString::number(n);
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

// Notes on a photo dated all the same, as the command line lists them.
QString NotesText(const std::vector<int>& notes) {
    QString text;
    for (const int note : notes) {
        if (!text.isEmpty()) text += u' ';
        text += UiText(note);
    }
    return text;
}

}  // namespace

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
        return failed > 0 ? FormatNumbers(kMsgStoppedFailed, {saved, failed, notStarted})
                          : UiFormat(kMsgStopped, saved, notStarted);
    }
    if (failed > 0 && fileTimeOnly > 0) return FormatNumbers(kMsgUpdatedFileTimeOnlyFailed, {updated, fileTimeOnly, failed});
    if (failed > 0) return UiFormat(kMsgUpdatedFailed, updated, failed);
    if (fileTimeOnly > 0) return UiFormat(kMsgUpdatedFileTimeOnly, updated, fileTimeOnly);
    return UiFormat(kMsgFilesUpdated, updated);
}

QString UndoSummary(const UndoJournal::Outcome& outcome) {
    const int restored = static_cast<int>(outcome.restored.size());
    const int left = static_cast<int>(outcome.changed.size() + outcome.failed.size() + outcome.notKept.size());
    return left == 0 ? UiFormat(kMsgFilesRestored, restored) : UiFormat(kMsgRestoredNotRestored, restored, left);
}

QString FailureReason(const Failure& failure, const std::filesystem::path& file) {
    // The one message that names its file.
    const QString message = failure.messageId == kMsgBadJpeg ? UiFormat(kMsgBadJpeg, PathText(file.filename()))
                                                             : UiText(failure.messageId);
    return QString::fromStdString(FailureText(message.toStdString(), failure.systemError));
}

std::vector<ReportLine> StampReport(const std::vector<FileOutcome>& outcomes) {
    std::vector<ReportLine> lines;
    lines.reserve(outcomes.size());
    for (const FileOutcome& o : outcomes) {
        switch (o.kind) {
            case FileOutcome::Kind::Updated:
                lines.push_back({o.path, UiText(kMsgOutcomeUpdated), NotesText(o.notes), false});
                break;
            case FileOutcome::Kind::FileTimeOnly:
                lines.push_back({o.path, UiText(kMsgOutcomeFileTimeOnly), NotesText(o.notes), false});
                break;
            case FileOutcome::Kind::NotAPhoto:
            case FileOutcome::Kind::Failed:
                lines.push_back({o.path, UiText(kMsgOutcomeFailed), FailureReason(o.failure, o.path), true});
                break;
            case FileOutcome::Kind::SamePhoto:
                lines.push_back({o.path, UiFormat(kMsgOutcomeSamePhoto, PathText(o.samePhotoAs)), {}, false});
                break;
            case FileOutcome::Kind::NotStarted:
                lines.push_back({o.path, UiText(kMsgOutcomeNotStarted), {}, false});
                break;
        }
    }
    return lines;
}

std::vector<ReportLine> UndoReport(const UndoJournal::Outcome& outcome) {
    std::vector<ReportLine> lines;
    for (const auto& path : outcome.restored) lines.push_back({path, UiText(kMsgOutcomeRestored), {}, false});
    for (const auto& path : outcome.changed) {
        lines.push_back({path, UiText(kMsgOutcomeNotRestored), UiText(kMsgChangedSinceBatch), true});
    }
    for (const auto& path : outcome.failed) lines.push_back({path, UiText(kMsgOutcomeNotRestored), {}, true});
    for (const auto& path : outcome.notKept) {
        lines.push_back({path, UiText(kMsgOutcomeNotRestored), UiText(kMsgNotKept), true});
    }
    return lines;
}

}  // namespace veltrin
