#include "control/batch_undo.h"

#include "photos/placeholder_thumbnail.h"
#include "photos/thumbnail_maker.h"

namespace veltrin {

void BatchUndo::Begin() {
    journal_.BeginBatch();
    daysBefore_.clear();
}

void BatchUndo::Updated(const std::filesystem::path& photo, std::optional<CalendarDay> before) {
    daysBefore_.try_emplace(photo, before);
}

void BatchUndo::AlsoBefore(const std::filesystem::path& photo, std::optional<CalendarDay> before) {
    const auto it = daysBefore_.find(photo);
    if (it != daysBefore_.end() && !it->second) it->second = before;
}

int BatchUndo::AdoptInterrupted() {
    daysBefore_.clear();
    return journal_.AdoptInterrupted();
}

UndoJournal::Outcome BatchUndo::Undo(std::vector<Restored>& restored, double thumbnailRatio,
                                     const SaveHooks* hooks) {
    UndoJournal::Outcome outcome = journal_.RestoreLastBatch(hooks);
    for (const auto& photo : outcome.restored) {
        const auto it = daysBefore_.find(photo);
        Restored back{photo, it == daysBefore_.end() ? std::nullopt : it->second, {}, std::nullopt};
        // Its thumbnail is made again from the content given back; a photo whose
        // picture cannot be made goes back all the same, shown as any such photo is.
        if (back.day && !MakeThumbnail(photo, back.thumbnail, thumbnailRatio)) {
            back.thumbnail = PlaceholderThumbnail(thumbnailRatio);
        }
        // The old dates come back with the old content, stale ones too.
        if (back.day) back.dates = ReadPhotoDates(photo);
        restored.push_back(std::move(back));
    }
    daysBefore_.clear();
    return outcome;
}

}  // namespace veltrin
