// Which photos lie on which day, each day's current photo and its thumbnail, and
// whether each photo's date fields agree with the day it lies on.
#pragma once

#include <QImage>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/dates.h"
#include "photos/photo_date.h"

namespace veltrin {

struct DayPhotos {
    int year = 0;
    int month = 0;
    int day = 0;
    std::deque<std::filesystem::path> photos;  // front = current photo
    QImage thumbnail;                          // 50 x 50, null until the first one is made
};

// A photo's date fields as they were read when it was placed, held against the day it
// was placed on. Other programs read other fields: one that names another day, or none,
// shows the photo elsewhere there.
struct PhotoDateCheck {
    PhotoDates dates;
    // The fields not on the day the photo lies on, in the order of dates.fields.
    std::vector<DateFieldDay> disagreeing;

    bool Disagrees() const { return !disagreeing.empty(); }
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
    // The same with a thumbnail made beforehand (away from the window's thread), and
    // the dates read from the file as it now is; without them the photo's dates are
    // unknown and it shows no mark.
    void PlacePhoto(const CalendarDay& day, const std::filesystem::path& path, QImage thumbnail,
                    std::optional<PhotoDates> dates = std::nullopt);
    // Takes the photo off whatever day holds it.
    void RemovePhoto(const std::filesystem::path& path);

    // None for a day without photos, so a caller may always take photos.front().
    DayPhotos* FindDay(int year, int month, int day);
    DayPhotos* FindDayOfPhoto(const std::filesystem::path& path);
    // The photo's dates against its day; none for a photo not on the calendar, or whose
    // dates were not read when it was placed.
    const PhotoDateCheck* DatesOf(const std::filesystem::path& path) const;
    // Whether the photo's date fields name another day than the one it lies on.
    bool DatesDisagree(const std::filesystem::path& path) const;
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
    // Where a photo lies, and what its dates said when it was put there.
    struct PhotoRecord {
        DayPhotos* day = nullptr;
        std::optional<PhotoDateCheck> dates;
        // Placed with the placeholder: dated, though no picture can be made of it.
        bool pictureless = false;
    };

    void TakeOffOrRefresh(DayPhotos& entry);
    // The photo's thumbnail; the placeholder for a photo placed with it that is still a
    // file. False when there is none.
    bool ThumbnailOf(const std::filesystem::path& photo, QImage& thumbnail) const;

    std::map<DayKey, DayPhotos> days_;
    std::map<std::filesystem::path, PhotoRecord> photoIndex_;
    std::map<DayKey, DayPhotos>::iterator cursor_ = days_.end();
    double thumbnailRatio_ = 1.0;
};

}  // namespace veltrin
