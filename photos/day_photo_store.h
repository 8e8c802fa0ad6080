// Which photos lie on which day, each day's current photo and its thumbnail.
#pragma once

#include <QImage>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "core/dates.h"

namespace veltrin {

struct DayPhotos {
    int year = 0;
    int month = 0;
    int day = 0;
    std::deque<std::filesystem::path> photos;  // front = current photo
    QImage thumbnail;                          // 50 x 50, null until the first one is made
};

class DayPhotoStore {
public:
    DayPhotoStore() = default;
    // The index and the drawing cursor point into the day table: a copy would share them.
    DayPhotoStore(const DayPhotoStore&) = delete;
    DayPhotoStore& operator=(const DayPhotoStore&) = delete;

    // Makes the thumbnail and puts the photo on the day as its current photo, taking it
    // off any other day; false (and nothing changed) when no thumbnail can be made.
    bool AddPhoto(int year, int month, int day, const std::filesystem::path& path);
    // The same with a thumbnail made beforehand (away from the window's thread).
    void PlacePhoto(const CalendarDay& day, const std::filesystem::path& path, QImage thumbnail);
    // Takes the photo off whatever day holds it.
    void RemovePhoto(const std::filesystem::path& path);

    // None for a day without photos, so a caller may always take photos.front().
    DayPhotos* FindDay(int year, int month, int day);
    DayPhotos* FindDayOfPhoto(const std::filesystem::path& path);
    // Removes the day with whatever photos it still lists.
    void EraseDay(int year, int month, int day);
    // Remakes the thumbnail from the first readable photo, dropping unreadable ones in
    // front of it; false when none is left (the entry then goes at the next drawing pass).
    bool RefreshThumbnail(DayPhotos& entry);
    void CycleForward(DayPhotos& entry);
    void CycleBackward(DayPhotos& entry);

    // Drawing pass: one SeekMonth, then NextDrawnDay for each cell in ascending date order.
    void SeekMonth(int year, int month);
    DayPhotos* NextDrawnDay(int year, int month, int day);

    bool Empty() const { return days_.empty(); }

    // The screen's device pixel ratio the thumbnails are made for (MakeThumbnail).
    void SetThumbnailRatio(double ratio) { thumbnailRatio_ = ratio; }
    double ThumbnailRatio() const { return thumbnailRatio_; }

private:
    void TakeOffOrRefresh(DayPhotos& entry);

    std::map<DayKey, DayPhotos> days_;
    std::map<std::filesystem::path, DayPhotos*> photoIndex_;
    std::map<DayKey, DayPhotos>::iterator cursor_ = days_.end();
    double thumbnailRatio_ = 1.0;
};

}  // namespace veltrin
