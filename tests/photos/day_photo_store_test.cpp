/*
 * Drives DayPhotoStore with small picture files and checks that its photo lists, thumbnails,
 * photo-to-day index and drawing cursor stay in step. Most behaviour is told as tables: a case
 * lists steps, Perform applies them to a fresh store, and the test then compares the days, the
 * index and a drawing pass with what the case expects. A pass calls SeekMonth once and then
 * NextDrawnDay for one date after another in rising order. Further tests place photos with known
 * dates and check which fields disagree with the day, and take away the day under the cursor in
 * the middle of a pass.
 */
#include "photos/day_photo_store.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "photos/photo_files.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::NearColour;
using testing::SaveSolidImage;
using testing::TempDir;

// An aggregate, so that tables can write dates in braces. Comparisons go through key(), which
// makes one ordered value of the three numbers.
struct Date {
    int year, month, day;
    DayKey key() const { return MakeDayKey(year, month, day); }
};
constexpr Date kMar3{2007, 3, 3};
constexpr Date kMar5{2007, 3, 5};
constexpr Date kJun3{2007, 6, 3};
constexpr Date kJun15{2007, 6, 15};
constexpr Date kJun20{2007, 6, 20};

// Photo files, one solid colour each so that a thumbnail tells which photo it shows.
// "p" and "P" differ only in case; "bad" is no picture at all.
const std::map<std::string, QColor> kColours = {
    {"A", QColor(255, 0, 0)}, {"B", QColor(0, 255, 0)}, {"C", QColor(0, 0, 255)},
    {"p", QColor(255, 255, 0)}, {"P", QColor(0, 255, 255)},
};

// Writes the pictures when constructed. Steps may delete files, so a test whose cases do that
// needs a new instance for each case. The pair "p" and "P" needs a file system that tells letter
// case apart; elsewhere the second would overwrite the first.
class PhotoFiles {
public:
    PhotoFiles() {
        for (const auto& [name, colour] : kColours) SaveSolidImage(Path(name), colour);
        // Has no entry in kColours, so the loops over the colours, including the index check, do
        // not cover it.
        testing::WriteText(Path("bad"), "not a picture\n");
    }
    std::filesystem::path Path(const std::string& name) const { return dir_ / (name + ".png"); }

private:
    TempDir dir_;
};

// DeleteFile acts on the disk alone and does not tell the store, which is how a photo comes to
// vanish behind its back. The other operations call the store.
enum class Op { Add, Remove, CycleForward, CycleBackward, Refresh, EraseDay, DeleteFile };

struct Step {
    Op op;
    std::string photo;  // for Add, Remove, DeleteFile
    Date date{};        // for the day operations
    bool result = true; // expected from Add and Refresh
};

struct ExpectedDay {
    Date date;
    std::vector<std::string> photos;  // front = current
    // Kept apart from the front of the list because the two can differ: after cycling onto a
    // deleted file the list starts with that photo while the thumbnail still shows the one before.
    std::string shows;                // whose picture the thumbnail is
};

struct StoreCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<ExpectedDay> days;    // every day the store holds afterwards
    Date passFrom{2007, 1, 1};        // where the drawing pass that follows starts
    bool emptyDayLingers = false;     // a day emptied by Refresh stays until a pass meets it
};

// These helpers keep the table short. A false result stands for a file that cannot be read, in
// which case the store has to stay as it was.
Step Add(const std::string& photo, Date date, bool result = true) { return {Op::Add, photo, date, result}; }
Step Remove(const std::string& photo) { return {Op::Remove, photo, {}, true}; }
Step Forward(Date date) { return {Op::CycleForward, "", date, true}; }
Step Backward(Date date) { return {Op::CycleBackward, "", date, true}; }
Step Refresh(Date date, bool result) { return {Op::Refresh, "", date, result}; }
Step Erase(Date date) { return {Op::EraseDay, "", date, true}; }
Step Vanish(const std::string& photo) { return {Op::DeleteFile, photo, {}, true}; }

// The cases rest on a newly added photo going to the front: adding A, B, C gives C, B, A. Forward
// moves the front to the back and gives B, A, C; backward brings the last to the front and gives
// A, C, B. A photo dropped on the day it already lies on does not move. List the days of a case in
// date order, because the drawing pass is compared in sequence.
const std::vector<StoreCase>& StoreCases() {
    static const std::vector<StoreCase> cases = {
        {"moving a photo makes it current on the new day and shows the next one on the old day",
         {Add("A", kMar3), Add("B", kMar3), Add("B", kMar5)},
         {{kMar3, {"A"}, "A"}, {kMar5, {"B"}, "B"}}},
        {"moving the only photo of a day takes that day away",
         {Add("A", kMar3), Add("A", kMar5)},
         {{kMar5, {"A"}, "A"}}},
        {"dropping a photo on its own day leaves the list and the current photo as they were",
         {Add("A", kMar3), Add("B", kMar3), Add("C", kMar3), Add("A", kMar3)},
         {{kMar3, {"C", "B", "A"}, "C"}}},
        {"cycling a single photo changes nothing",
         {Add("A", kMar3), Forward(kMar3), Backward(kMar3)},
         {{kMar3, {"A"}, "A"}}},
        {"cycling two photos forward makes the second current",
         {Add("A", kMar3), Add("B", kMar3), Forward(kMar3)},
         {{kMar3, {"A", "B"}, "A"}}},
        {"cycling two photos backward makes the last current",
         {Add("A", kMar3), Add("B", kMar3), Backward(kMar3)},
         {{kMar3, {"A", "B"}, "A"}}},
        {"cycling three photos forward moves the current one to the back",
         {Add("A", kMar3), Add("B", kMar3), Add("C", kMar3), Forward(kMar3)},
         {{kMar3, {"B", "A", "C"}, "B"}}},
        {"cycling three photos backward brings the last one to the front",
         {Add("A", kMar3), Add("B", kMar3), Add("C", kMar3), Backward(kMar3)},
         {{kMar3, {"A", "C", "B"}, "A"}}},
        {"cycling onto a vanished photo keeps showing the previous picture",
         {Add("A", kMar3), Add("B", kMar3), Vanish("A"), Forward(kMar3)},
         {{kMar3, {"A", "B"}, "B"}}},
        {"a refresh drops a vanished current photo and shows the next",
         {Add("A", kMar3), Add("B", kMar3), Vanish("B"), Refresh(kMar3, true)},
         {{kMar3, {"A"}, "A"}}},
        {"a day whose only photo vanished goes at the next drawing pass",
         {Add("A", kMar3), Vanish("A"), Refresh(kMar3, false)},
         {},
         {2007, 1, 1},
         true},
        {"removing the current photo shows the next",
         {Add("A", kMar3), Add("B", kMar3), Remove("B")},
         {{kMar3, {"A"}, "A"}}},
        {"removing the only photo takes the day away",
         {Add("A", kMar3), Remove("A")},
         {}},
        {"removing a photo whose day has only vanished photos left takes the day away at once",
         {Add("A", kMar3), Add("B", kMar3), Vanish("A"), Remove("B")},
         {}},
        {"erasing a day forgets its photos",
         {Add("A", kMar3), Add("B", kMar3), Add("C", kMar5), Erase(kMar3)},
         {{kMar5, {"C"}, "C"}}},
        {"an unreadable file on an empty day leaves no entry",
         {Add("bad", kMar3, false)},
         {}},
        {"an unreadable file on a day with photos leaves the day as it was",
         {Add("A", kMar3), Add("bad", kMar3, false)},
         {{kMar3, {"A"}, "A"}}},
        {"a photo that cannot be read any more stays on its day when dropped on another",
         {Add("A", kMar3), Vanish("A"), Add("A", kMar5, false)},
         {{kMar3, {"A"}, "A"}}},
        {"paths that differ only in letter case are two photos",
         {Add("p", kMar3), Add("P", kMar3)},
         {{kMar3, {"P", "p"}, "P"}}},
        {"a pass that starts mid-month meets the days from its first day on",
         {Add("A", kJun3), Add("B", kJun15), Add("C", kJun20)},
         {{kJun3, {"A"}, "A"}, {kJun15, {"B"}, "B"}, {kJun20, {"C"}, "C"}},
         kJun15},
    };
    return cases;
}

// Applies one step and checks its direct result. A failing ASSERT leaves this function only, so
// the remaining steps of the case still run.
void Perform(const Step& step, DayPhotoStore& store, const PhotoFiles& files) {
    // Looks the day up afresh on each call instead of keeping a pointer, since the entry may have
    // gone in an earlier step.
    const auto day = [&] { return store.FindDay(step.date.year, step.date.month, step.date.day); };
    switch (step.op) {
    case Op::Add:
        EXPECT_EQ(store.AddPhoto(step.date.year, step.date.month, step.date.day, files.Path(step.photo)), step.result);
        break;
    case Op::Remove: store.RemovePhoto(files.Path(step.photo)); break;
    case Op::CycleForward: ASSERT_TRUE(day()); store.CycleForward(*day()); break;
    case Op::CycleBackward: ASSERT_TRUE(day()); store.CycleBackward(*day()); break;
    // The result tells whether a readable photo was left to show. On false the emptied day stays
    // in the store until a drawing pass meets it.
    case Op::Refresh: ASSERT_TRUE(day()); EXPECT_EQ(store.RefreshThumbnail(*day()), step.result); break;
    case Op::EraseDay: store.EraseDay(step.date.year, step.date.month, step.date.day); break;
    case Op::DeleteFile: std::filesystem::remove(files.Path(step.photo)); break;
    }
}

// Checks one day entry: its own date, its photos in order and, by colour, whose picture the
// thumbnail holds.
void ExpectDay(DayPhotos* entry, const ExpectedDay& expected, const PhotoFiles& files) {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(MakeDayKey(entry->year, entry->month, entry->day), expected.date.key());
    std::vector<std::filesystem::path> paths;
    for (const auto& name : expected.photos) paths.push_back(files.Path(name));
    // Order matters, not just membership, because the front photo is the current one. Both sides
    // are made vectors so that they can be compared whatever container the entry uses.
    EXPECT_EQ(std::vector<std::filesystem::path>(entry->photos.begin(), entry->photos.end()), paths);
    ASSERT_EQ(entry->thumbnail.size(), QSize(50, 50));
    // The files are of one solid colour, so a single pixel in the middle tells which photo was
    // scaled down. The tolerance of 4 allows for small shifts in colour.
    EXPECT_TRUE(NearColour(entry->thumbnail.pixel(25, 25), kColours.at(expected.shows), 4)) << "should show " << expected.shows;
}

TEST(ADayPhotoStore, keepsDaysPhotosAndThumbnailsInStep) {
    for (const StoreCase& c : StoreCases()) {
        SCOPED_TRACE(c.name);
        const PhotoFiles files;
        DayPhotoStore store;
        for (const Step& step : c.steps) Perform(step, store, files);

        // The index as it should be, built from the expected days, to be compared with the store's
        // own record for each coloured photo.
        std::map<std::string, DayPhotos*> dayOfPhoto;
        for (const ExpectedDay& d : c.days) {
            DayPhotos* entry = store.FindDay(d.date.year, d.date.month, d.date.day);
            ExpectDay(entry, d, files);
            for (const auto& name : d.photos) dayOfPhoto[name] = entry;
        }
        // Runs over all coloured photos and not just those of the case, so a stale record of a
        // removed or moved photo is found too. The pointer has to be the very one FindDay
        // returned.
        for (const auto& [name, colour] : kColours) {
            const auto it = dayOfPhoto.find(name);
            EXPECT_EQ(store.FindDayOfPhoto(files.Path(name)), it == dayOfPhoto.end() ? nullptr : it->second)
                << "index record of " << name;
        }
        // An emptied day that still lingers keeps the store from being empty even though the case
        // expects no days.
        EXPECT_EQ(store.Empty(), c.days.empty() && !c.emptyDayLingers);

        // A drawing pass over the rest of the year meets exactly the days from its start on.
        std::vector<DayKey> met;
        // Sets the cursor by month, while the pass may begin later in it. In the mid-month case
        // the cursor starts in June and the first day asked for is 15 June, so the entry of 3 June
        // has to be skipped without blocking the later ones.
        store.SeekMonth(c.passFrom.year, c.passFrom.month);
        for (int month = c.passFrom.month; month <= 12; ++month) {
            // The first month alone starts at the chosen day; later months start at 1.
            for (int day = month == c.passFrom.month ? c.passFrom.day : 1; day <= DaysInMonth(2007, month); ++day) {
                if (DayPhotos* entry = store.NextDrawnDay(2007, month, day)) {
                    met.push_back(MakeDayKey(entry->year, entry->month, entry->day));
                    EXPECT_EQ(MakeDayKey(2007, month, day), met.back());
                }
            }
        }
        std::vector<DayKey> expectedMet;
        for (const ExpectedDay& d : c.days)
            if (d.date.key() >= c.passFrom.key()) expectedMet.push_back(d.date.key());
        EXPECT_EQ(met, expectedMet);
        // Asked again because the pass has a side effect: it removes a lingering empty day, so the
        // exception made before the pass no longer applies.
        EXPECT_EQ(store.Empty(), c.days.empty());
    }
}

// Dates as a reader of the file would give them: the day it is on, and its fields.
PhotoDates DatesOn(Date on, std::vector<DateFieldDay> fields) {
    return PhotoDates{PhotoDate{on.year, on.month, on.day, PhotoDate::Source::DateTimeOriginal}, std::move(fields)};
}
// An empty day stands for a field that is present but names no real day. The source is the same
// whatever the name, since the checks below look at names and days.
DateFieldDay Field(const std::string& name, std::optional<Date> day) {
    if (!day) return {name, std::nullopt};
    return {name, PhotoDate{day->year, day->month, day->day, PhotoDate::Source::DateTime}};
}

std::vector<std::string> Names(const std::vector<DateFieldDay>& fields) {
    std::vector<std::string> names;
    for (const DateFieldDay& f : fields) names.push_back(f.name);
    return names;
}

// Checks that the disagreeing fields are worked out against the day the photo was placed on, and
// that a photo's dates are replaced or dropped together with its placing.
TEST(ADayPhotoStore, holdsEachPhotosDatesAgainstTheDayItLiesOn) {
    const PhotoDates agreeing = DatesOn(kMar3, {Field("DateTimeOriginal", kMar3), Field("file time", kMar3)});
    // Agreeing and disagreeing fields alternate, so the result shows that the filter keeps the
    // order. The field without a day has to be listed as well.
    const PhotoDates stale = DatesOn(kMar3, {Field("DateTime", kMar3), Field("XMP xmp:CreateDate", kJun15),
                                             Field("DateTimeOriginal", kMar3), Field("IPTC DateCreated", std::nullopt),
                                             Field("file time", kMar5)});
    struct Placing {
        std::string photo;
        Date day;
        std::optional<PhotoDates> dates;
    };
    struct Case {
        std::string name;
        std::vector<Placing> placings;
        std::vector<std::string> removed;              // taken off the calendar afterwards
        std::optional<std::vector<std::string>> shown;  // A's disagreeing fields; none: no dates known
    };
    // An empty list and no list differ: the first means dates are known and all agree, the second
    // that none are known. In the case placed on 5 March, the fields agree with each other on 3
    // March and yet both disagree with the calendar.
    const Case cases[] = {
        {"fields all on its day", {{"A", kMar3, agreeing}}, {}, std::vector<std::string>{}},
        {"fields on other days and on none, in their order",
         {{"A", kMar3, stale}},
         {},
         std::vector<std::string>{"XMP xmp:CreateDate", "IPTC DateCreated", "file time"}},
        {"dates never read", {{"A", kMar3, std::nullopt}}, {}, std::nullopt},
        {"read again after a stamp that made them agree",
         {{"A", kMar3, stale}, {"A", kMar3, agreeing}},
         {},
         std::vector<std::string>{}},
        {"placed again without dates forgets the old ones", {{"A", kMar3, stale}, {"A", kMar5, std::nullopt}}, {},
         std::nullopt},
        // A drop whose DateTimeOriginal could not be written: the file still puts it on
        // 3 March, the calendar shows it where it was dropped.
        {"against the day it was placed on, not the day its fields name",
         {{"A", kMar5, agreeing}},
         {},
         std::vector<std::string>{"DateTimeOriginal", "file time"}},
        {"forgotten when the photo leaves the calendar", {{"A", kMar3, stale}}, {"A"}, std::nullopt},
        {"kept while another photo of its day comes and goes",
         {{"A", kMar3, stale}, {"B", kMar3, agreeing}},
         {"B"},
         std::vector<std::string>{"XMP xmp:CreateDate", "IPTC DateCreated", "file time"}},
    };
    // Shared by all cases, since none of them deletes a file; the store is new for each.
    const PhotoFiles files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayPhotoStore store;
        for (const Placing& p : c.placings) {
            // The picture is handed over ready-made, and its pixels are not looked at in this
            // test, so an unfilled image will do.
            store.PlacePhoto({p.day.year, p.day.month, p.day.day}, files.Path(p.photo), QImage(50, 50, QImage::Format_RGB32),
                             p.dates);
        }
        for (const std::string& photo : c.removed) store.RemovePhoto(files.Path(photo));
        const PhotoDateCheck* check = store.DatesOf(files.Path("A"));
        ASSERT_EQ(check != nullptr, c.shown.has_value());
        // False both for agreeing dates and for unknown ones; DatesOf is what tells the two apart,
        // by returning null for the latter.
        EXPECT_EQ(store.DatesDisagree(files.Path("A")), c.shown && !c.shown->empty());
        if (!check) continue;
        EXPECT_EQ(Names(check->disagreeing), *c.shown);
        // Searches from the back because the last placing of A is the one that counts. In the
        // cases that get this far, that placing carries dates.
        const auto lastOfA = std::find_if(c.placings.rbegin(), c.placings.rend(), [](const Placing& p) { return p.photo == "A"; });
        EXPECT_EQ(Names(check->dates.fields), Names(lastOfA->dates->fields)) << "every field kept for its tooltip";
    }
}

// Three photos share a day, and A alone has a field on another day. B goes in through AddPhoto
// with no dates handed over, so it must not take on the mark of a neighbour.
TEST(ADayPhotoStore, keepsTheDatesOfEveryPhotoOfADaySoThatCyclingShowsEachOnesOwn) {
    const PhotoFiles files;
    DayPhotoStore store;
    store.PlacePhoto({2007, 3, 3}, files.Path("A"), QImage(50, 50, QImage::Format_RGB32),
                     DatesOn(kMar3, {Field("DateTime", kMar3), Field("file time", kJun3)}));
    ASSERT_TRUE(store.AddPhoto(2007, 3, 3, files.Path("B")));
    store.PlacePhoto({2007, 3, 3}, files.Path("C"), QImage(50, 50, QImage::Format_RGB32),
                     DatesOn(kMar3, {Field("DateTime", kMar3)}));
    DayPhotos* day = store.FindDay(2007, 3, 3);
    ASSERT_NE(day, nullptr);
    std::vector<std::string> marked;
    // Notes the front photo before cycling, so three rounds meet all three: C, B, A, then C, B, A
    // is again the order in the list. A mark kept per day instead of per photo would show on all
    // or none.
    for (int i = 0; i < 3; ++i) {
        marked.push_back(day->photos.front().stem().string() + (store.DatesDisagree(day->photos.front()) ? "!" : ""));
        store.CycleForward(*day);
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"C", "B", "A!"}));
}

// Nothing should change the store during a pass, but if the batch ever does, the
// cursor must not be left on a freed day.
TEST(ADrawingPass, goesOnWhenTheDayUnderItsCursorIsTakenAway) {
    const PhotoFiles files;
    struct Case {
        const char* name;
        void (*takeAway)(DayPhotoStore&, const PhotoFiles&);
    };
    // Three ways to empty 3 June, whose one photo is A. The moved photo goes to July, behind the
    // day the pass looks for next, so 15 June must still come first.
    const Case cases[] = {
        {"removed photo", [](DayPhotoStore& s, const PhotoFiles& f) { s.RemovePhoto(f.Path("A")); }},
        {"moved photo", [](DayPhotoStore& s, const PhotoFiles& f) { s.AddPhoto(2007, 7, 1, f.Path("A")); }},
        {"erased day", [](DayPhotoStore& s, const PhotoFiles&) { s.EraseDay(2007, 6, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayPhotoStore store;
        ASSERT_TRUE(store.AddPhoto(2007, 6, 3, files.Path("A")));
        ASSERT_TRUE(store.AddPhoto(2007, 6, 15, files.Path("B")));
        store.SeekMonth(2007, 6);  // the cursor now stands on 3 June
        c.takeAway(store, files);
        // The day is gone, so asking for it gives nothing. The cursor has to have moved on by
        // itself, as SeekMonth is not called again.
        EXPECT_EQ(store.NextDrawnDay(2007, 6, 3), nullptr);
        DayPhotos* june15 = store.NextDrawnDay(2007, 6, 15);
        // A cursor lost with the removed day would give null here, although B still lies on 15
        // June.
        ASSERT_NE(june15, nullptr);
        EXPECT_EQ(june15->photos.front(), files.Path("B"));
    }
}

}  // namespace
}  // namespace veltrin
