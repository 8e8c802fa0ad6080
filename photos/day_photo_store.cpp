#include "photos/day_photo_store.h"

#include <algorithm>
#include <system_error>

#include "photos/placeholder_thumbnail.h"
#include "photos/thumbnail_maker.h"

namespace veltrin {

namespace {

// Removes the first occurrence only: a photo stands once on its day.
void RemoveFirst(std::deque<std::filesystem::path>& photos, const std::filesystem::path& path) {
    const auto it = std::find(photos.begin(), photos.end(), path);
    if (it != photos.end()) photos.erase(it);
}

bool SameDay(const PhotoDate& date, const CalendarDay& day) {
    return date.year == day.year && date.month == day.month && date.day == day.day;
}

// Held against the day the photo is placed on, which is the day its fields name once
// Veltrin has dated it; a field that Veltrin could not rewrite then stands out.
PhotoDateCheck CheckAgainst(PhotoDates dates, const CalendarDay& day) {
    PhotoDateCheck check{std::move(dates), {}};
    for (const DateFieldDay& field : check.dates.fields) {
        if (!field.day || !SameDay(*field.day, day)) check.disagreeing.push_back(field);
    }
    return check;
}

}  // namespace

bool DayPhotoStore::AddPhoto(int year, int month, int day, const std::filesystem::path& path) {
    QImage thumbnail;
    if (!MakeThumbnail(path, thumbnail, thumbnailRatio_)) return false;
    PlacePhoto(CalendarDay{year, month, day}, path, std::move(thumbnail));
    return true;
}

void DayPhotoStore::PlacePhoto(const CalendarDay& day, const std::filesystem::path& path, QImage thumbnail,
                               std::optional<PhotoDates> dates) {
    // A copy, because the caller may hand in a path that lives in one of our lists.
    const std::filesystem::path photo = path;
    DayPhotos* oldDay = FindDayOfPhoto(photo);

    DayPhotos& entry = days_.try_emplace(MakeDayKey(day.year, day.month, day.day)).first->second;
    entry.year = day.year;
    entry.month = day.month;
    entry.day = day.day;
    const bool pictureless = IsPlaceholder(thumbnail);
    entry.thumbnail = std::move(thumbnail);
    entry.photos.push_front(photo);
    std::optional<PhotoDateCheck> check;
    if (dates) check = CheckAgainst(std::move(*dates), day);
    photoIndex_[photo] = PhotoRecord{&entry, std::move(check), pictureless};

    if (oldDay) {
        // On the same day this takes away the copy just pushed, so the list is as it was.
        RemoveFirst(oldDay->photos, photo);
        TakeOffOrRefresh(*oldDay);
    }
}

void DayPhotoStore::RemovePhoto(const std::filesystem::path& path) {
    const std::filesystem::path photo = path;
    DayPhotos* entry = FindDayOfPhoto(photo);
    if (!entry) return;
    RemoveFirst(entry->photos, photo);
    photoIndex_.erase(photo);
    TakeOffOrRefresh(*entry);
}

void DayPhotoStore::TakeOffOrRefresh(DayPhotos& entry) {
    // A day whose last readable photo went must not linger where the views can find it.
    if (entry.photos.empty() || !RefreshThumbnail(entry)) EraseDay(entry.year, entry.month, entry.day);
}

DayPhotos* DayPhotoStore::FindDay(int year, int month, int day) {
    const auto it = days_.find(MakeDayKey(year, month, day));
    if (it == days_.end() || it->second.photos.empty()) return nullptr;
    return &it->second;
}

DayPhotos* DayPhotoStore::FindDayOfPhoto(const std::filesystem::path& path) {
    const auto it = photoIndex_.find(path);
    return it == photoIndex_.end() ? nullptr : it->second.day;
}

const PhotoDateCheck* DayPhotoStore::DatesOf(const std::filesystem::path& path) const {
    const auto it = photoIndex_.find(path);
    return it == photoIndex_.end() || !it->second.dates ? nullptr : &*it->second.dates;
}

bool DayPhotoStore::DatesDisagree(const std::filesystem::path& path) const {
    const PhotoDateCheck* check = DatesOf(path);
    return check && check->Disagrees();
}

void DayPhotoStore::EraseDay(int year, int month, int day) {
    const auto it = days_.find(MakeDayKey(year, month, day));
    if (it == days_.end()) return;
    // Photos still listed would leave the index pointing at a freed entry.
    for (const auto& photo : it->second.photos) {
        const auto rec = photoIndex_.find(photo);
        if (rec != photoIndex_.end() && rec->second.day == &it->second) photoIndex_.erase(rec);
    }
    if (cursor_ == it) ++cursor_;
    days_.erase(it);
}

bool DayPhotoStore::RefreshThumbnail(DayPhotos& entry) {
    while (!entry.photos.empty()) {
        if (ThumbnailOf(entry.photos.front(), entry.thumbnail)) return true;
        photoIndex_.erase(entry.photos.front());
        entry.photos.pop_front();
    }
    return false;
}

void DayPhotoStore::CycleForward(DayPhotos& entry) {
    if (entry.photos.size() < 2) return;
    entry.photos.push_back(std::move(entry.photos.front()));
    entry.photos.pop_front();
    // An unreadable new current photo leaves the previous picture showing.
    ThumbnailOf(entry.photos.front(), entry.thumbnail);
}

void DayPhotoStore::CycleBackward(DayPhotos& entry) {
    if (entry.photos.size() < 2) return;
    entry.photos.push_front(std::move(entry.photos.back()));
    entry.photos.pop_back();
    ThumbnailOf(entry.photos.front(), entry.thumbnail);
}

bool DayPhotoStore::ThumbnailOf(const std::filesystem::path& photo, QImage& thumbnail) const {
    if (MakeThumbnail(photo, thumbnail, thumbnailRatio_)) return true;
    const auto it = photoIndex_.find(photo);
    std::error_code ec;
    if (it == photoIndex_.end() || !it->second.pictureless || !std::filesystem::is_regular_file(photo, ec)) return false;
    thumbnail = PlaceholderThumbnail(thumbnailRatio_);
    return true;
}

void DayPhotoStore::SeekMonth(int year, int month) {
    cursor_ = days_.lower_bound(MakeDayKey(year, month, 1));
}

DayPhotos* DayPhotoStore::NextDrawnDay(int year, int month, int day) {
    const DayKey key = MakeDayKey(year, month, day);
    while (cursor_ != days_.end() && cursor_->first < key) ++cursor_;
    if (cursor_ == days_.end() || cursor_->first != key) return nullptr;
    const auto here = cursor_++;
    if (!here->second.photos.empty()) return &here->second;
    days_.erase(here);
    return nullptr;
}

}  // namespace veltrin
