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
    // Makes the thumbnail and puts the photo on the day as its current photo, taking it
    // off any other day; false (and nothing changed) when no thumbnail can be made.
    bool AddPhoto(int year, int month, int day, const std::filesystem::path& path);
    // Takes the photo off whatever day holds it.
    void RemovePhoto(const std::filesystem::path& path);

    DayPhotos* FindDay(int year, int month, int day);
    DayPhotos* FindDayOfPhoto(const std::filesystem::path& path);
    void EraseDay(int year, int month, int day);
    bool RefreshThumbnail(DayPhotos& entry);
    void CycleForward(DayPhotos& entry);
    void CycleBackward(DayPhotos& entry);

    // Drawing pass: one SeekMonth, then NextDrawnDay for each cell in ascending date order.
    void SeekMonth(int year, int month);
    DayPhotos* NextDrawnDay(int year, int month, int day);

    bool Empty() const { return days_.empty(); }

private:
    std::map<DayKey, DayPhotos> days_;
    std::map<std::filesystem::path, DayPhotos*> photoIndex_;
    std::map<DayKey, DayPhotos>::iterator cursor_ = days_.end();
};

}  // namespace veltrin
