// The content of each photo before the batch is, by preference:
//
//   <photo>.N                       the backup the save made (backups on): no copy at all
//   .<name>.veltrin-undo-XXXXXX     a hidden second name for the old file beside it (the
//                                   save gives the photo a new file), on the photo's own
//                                   file system whatever the cache's; for a photo written
//                                   in its own file (it has other names), a second name
//                                   of the copy its save made of the old content
//   <folder>/undo-XXXXXX/N          a second name in the cache, else a copy there while
//                                   the batch's copies stay within a cap
//
// and where none of them can be had, nothing: the save goes on, and the undo names the
// photo. The journal's folder holds one folder per journal that keeps a batch:
//
//   <folder>/undo-XXXXXX/   mode 0700, under an flock for as long as its journal keeps it
//       links               the hidden names beside photos, each path ended by a NUL,
//                           written before the name is made
//       entries             a record for each photo the batch rewrote, appended once its
//                           new content has its name; every field ends with a NUL:
//                             P  index  photo  kept (empty: none)  owned (0 or 1)
//                                before  "uid gid mode atime-s atime-ns mtime-s mtime-ns"
//                                now     "dev ino size mtime-s mtime-ns ctime-s ctime-ns"
//                                backup  the same shape as now (empty: none)
//                           a later record of the same index (the photo saved again)
//                           replaces the earlier one; E once the batch has ended; and,
//                           flushed before a photo's own file is written into:
//                             I  index  photo (the file written)  guard  before (as now)
//                           a write no P of its index follows was cut short
//       0, 1, 2, ...        kept contents
//
// Hidden names are recorded there before they are made, so that a killed process's
// are found: a folder whose lock nobody holds was left by a process that ended without
// letting go (it was killed, or crashed). Where the cache cannot be written there is no
// record and no keep in the cache; the hidden name beside the photo is made all the
// same, and a kill leaves it there, holding the photo's previous content. A window that
// starts first puts back every write into a photo's own file that such a folder records
// as cut short (filesafety/in_place_write.h), then takes over one whose batch has no E,
// so that what was done can be undone; otherwise the next journal that makes its own
// does the same putting back, removes the names it lists, then the folder. Only the I
// records are flushed: a kill leaves the page cache to the next process, and after a
// system crash the photos are whole all the same, but for one part-written in its own
// file; its guard, flushed with its name, puts it right at its next save.
#include "filesafety/undo_journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <optional>
#include <new>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <random>

#include "filesafety/folder_sync_list.h"
#include "filesafety/in_place_write.h"
#include "filesafety/posix_file.h"
#include "filesafety/safe_replace.h"

namespace veltrin {

namespace {

const std::string kBatchPrefix = "undo-";
const std::string kLinksRecord = "links";
const std::string kEntriesRecord = "entries";
const std::string kHiddenMark = ".veltrin-undo-";

// Copies into the cache stop at this many bytes a batch, and where they would leave
// less than a tenth of the cache's file system free: the cache is shared, and a full
// one breaks other programs.
constexpr std::uint64_t kCopyCap = std::uint64_t{1} << 30;

// Whether a copy of `size` more bytes stays within the cap, `copied` made already.
bool CopyFits(const std::filesystem::path& folder, std::uint64_t copied, std::uint64_t size) {
    if (copied + size > kCopyCap) return false;
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return false;
    const std::uint64_t block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    const std::uint64_t free = std::uint64_t{fs.f_bavail} * block;
    const std::uint64_t margin = std::uint64_t{fs.f_blocks} * block / 10;
    return free > margin && free - margin >= size;
}

// Six characters that make a hidden name unique, as mkstemp's would.
std::string RandomSuffix() {
    static thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kChars[pick(random)];
    return suffix;
}

// A list of the batch folder, open for appending.
FileDescriptor OpenList(const std::filesystem::path& file) {
    return FileDescriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
}

std::string ReadWhole(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd.Valid() ? ReadAll(fd.Get()) : std::string();
}

// The NUL-ended fields of a record; an unended last one (a write cut short) is dropped.
std::vector<std::string> FieldsOf(const std::string& record) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
        fields.push_back(record.substr(start, end - start));
    }
    return fields;
}

// Removes the hidden names a killed process recorded in its batch folder, except those
// still kept: only regular files with names of their shape.
void RemoveRecordedLinks(const std::filesystem::path& batchFolder, const std::set<std::filesystem::path>& kept = {}) {
    for (const std::string& field : FieldsOf(ReadWhole(batchFolder / kLinksRecord))) {
        const std::filesystem::path name = field;
        struct stat st {};
        if (!kept.contains(name) && name.filename().string().find(kHiddenMark) != std::string::npos &&
            ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(name.c_str());
        }
    }
}

// The batch folder locked for this process, when no living journal holds it (a killed
// one's lock went with it); an invalid descriptor while one does. Where there are no
// locks, nothing can be told.
FileDescriptor LockLeftBatchFolder(const std::filesystem::path& batchFolder) {
    FileDescriptor lock(::open(batchFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (lock.Valid() && ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return FileDescriptor();
    return lock;
}

// Every journal's folder, its journal alive or not.
std::vector<std::filesystem::path> BatchFolders(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().starts_with(kBatchPrefix) && it->is_directory(ec) && !it->is_symlink(ec)) {
            found.push_back(it->path());
        }
    }
    return found;
}

std::string NumbersField(std::initializer_list<long long> numbers) {
    std::string field;
    for (const long long n : numbers) {
        if (!field.empty()) field.push_back(' ');
        field += std::to_string(n);
    }
    return field;
}

// Exactly `count` numbers, or none.
std::vector<long long> NumbersOf(const std::string& field, std::size_t count) {
    std::vector<long long> numbers;
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end && numbers.size() < count) {
        long long n = 0;
        const auto [next, error] = std::from_chars(p, end, n);
        if (error != std::errc()) return {};
        numbers.push_back(n);
        p = next;
        if (p < end && *p == ' ') ++p;
    }
    if (numbers.size() != count || p != end) return {};
    return numbers;
}

std::string IdentityField(const std::optional<FileIdentity>& id) {
    if (!id) return {};
    return NumbersField({static_cast<long long>(id->device), static_cast<long long>(id->inode), id->size,
                         id->modified.tv_sec, id->modified.tv_nsec, id->changed.tv_sec, id->changed.tv_nsec});
}

// None when the field is empty; false when it is not an identity.
bool IdentityOf(const std::string& field, std::optional<FileIdentity>& id) {
    id.reset();
    if (field.empty()) return true;
    const std::vector<long long> n = NumbersOf(field, 7);
    if (n.empty()) return false;
    id = FileIdentity{static_cast<dev_t>(n[0]), static_cast<ino_t>(n[1]), static_cast<off_t>(n[2]),
                      {static_cast<time_t>(n[3]), static_cast<long>(n[4])},
                      {static_cast<time_t>(n[5]), static_cast<long>(n[6])}};
    return true;
}

std::string BeforeField(const struct stat& before) {
    return NumbersField({before.st_uid, before.st_gid, before.st_mode, before.st_atim.tv_sec, before.st_atim.tv_nsec,
                         before.st_mtim.tv_sec, before.st_mtim.tv_nsec});
}

bool BeforeOf(const std::string& field, struct stat& before) {
    const std::vector<long long> n = NumbersOf(field, 7);
    if (n.empty()) return false;
    before = {};
    before.st_uid = static_cast<uid_t>(n[0]);
    before.st_gid = static_cast<gid_t>(n[1]);
    before.st_mode = static_cast<mode_t>(n[2]);
    before.st_atim = {static_cast<time_t>(n[3]), static_cast<long>(n[4])};
    before.st_mtim = {static_cast<time_t>(n[5]), static_cast<long>(n[6])};
    return true;
}

// The records of a batch folder's list, each its tag and then its fields. A record cut
// short by a kill, or of a tag unknown here, ends the list.
std::vector<std::vector<std::string>> RecordsOf(const std::vector<std::string>& fields) {
    static const std::map<std::string, std::size_t> kFieldsOf = {{"E", 0}, {"P", 7}, {"I", 4}};
    std::vector<std::vector<std::string>> records;
    for (std::size_t i = 0; i < fields.size();) {
        const auto tag = kFieldsOf.find(fields[i]);
        if (tag == kFieldsOf.end() || i + tag->second >= fields.size()) break;
        records.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(i),
                             fields.begin() + static_cast<std::ptrdiff_t>(i + 1 + tag->second));
        i += 1 + tag->second;
    }
    return records;
}

// A write into a photo's own file, as a batch folder records it.
struct InPlaceWrite {
    std::filesystem::path photo, guard;
    FileIdentity before;  // the photo's file before the write
    bool ended;           // its photo's record as saved follows: the write went through
};

std::vector<InPlaceWrite> InPlaceWritesOf(const std::vector<std::vector<std::string>>& records) {
    std::vector<InPlaceWrite> writes;
    std::map<std::string, std::size_t> lastOfIndex;
    for (const std::vector<std::string>& record : records) {
        std::optional<FileIdentity> before;
        if (record[0] == "I" && IdentityOf(record[4], before) && before) {
            lastOfIndex[record[1]] = writes.size();
            writes.push_back({record[2], record[3], *before, false});
        } else if (record[0] == "P") {
            const auto last = lastOfIndex.find(record[1]);
            if (last != lastOfIndex.end()) writes[last->second].ended = true;
        }
    }
    return writes;
}

// Settles the writes into photos' own files that a killed process recorded, each under
// its photo's lock (a live save holds it as long as its guard exists): a guard still
// there is written back into the photo where the write was cut short, and only removed
// where it went through. The writes cut short, as found.
std::vector<UndoJournal::CutShort> SettleWritesInPlace(const std::vector<InPlaceWrite>& writes) {
    std::vector<UndoJournal::CutShort> cutShort;
    for (const InPlaceWrite& write : writes) {
        struct stat guard {};
        // Only a file of the guard's own shape is ever written into a photo or removed.
        if (!IsGuardOf(write.guard.filename().string(), write.before.inode) ||
            ::lstat(write.guard.c_str(), &guard) != 0 || !S_ISREG(guard.st_mode)) {
            continue;
        }
        const Result<LockedFile> locked =
            OpenLockedForReading(write.photo, LockWait{std::chrono::milliseconds(0), nullptr, {}});
        // Held: a live save has seen to the guard before it made one of its own, under
        // the same name, which stays its own.
        if (!locked && locked.Error().code == SaveError::InUse) {
            if (!write.ended) cutShort.push_back({write.photo, write.guard, false});
            continue;
        }
        if (write.ended) {
            ::unlink(write.guard.c_str());  // the new content is on the disk
            continue;
        }
        const bool same = locked && locked->status.st_dev == write.before.device &&
                          locked->status.st_ino == write.before.inode;
        cutShort.push_back(
            {write.photo, write.guard, same && PutBackGuard(write.photo, locked->status, write.guard) == 0});
    }
    return cutShort;
}

// The writes in place a batch folder's journal records, each settled.
std::vector<UndoJournal::CutShort> SettleWritesOf(const std::filesystem::path& batchFolder) {
    return SettleWritesInPlace(InPlaceWritesOf(RecordsOf(FieldsOf(ReadWhole(batchFolder / kEntriesRecord)))));
}

}  // namespace

struct UndoJournal::Entry {
    std::filesystem::path photo;           // as the save named it
    std::filesystem::path kept;            // its content before the batch; empty: not kept
    bool owned = false;                    // kept by the journal, which removes it; else a backup
    std::optional<FileIdentity> backup;    // the backup as it was when referred to
    struct stat previous;                  // its owner, mode and times before the batch
    bool rewritten = false;                // a save of the batch replaced it
    std::optional<FileIdentity> now;       // what the batch's last save left under its name
};

std::filesystem::path DefaultUndoFolder() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        base = ".cache";
    }
    return base / "veltrin";
}

UndoJournal::UndoJournal(std::filesystem::path folder) : folder_(std::move(folder)) {}

UndoJournal::~UndoJournal() { LetGo(); }

void UndoJournal::BeginBatch() { LetGo(); }

bool UndoJournal::Empty() const {
    return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.rewritten; });
}

bool UndoJournal::Incomplete() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.rewritten && e.kept.empty(); });
}

bool UndoJournal::KeepPrevious(const std::filesystem::path& photo, const std::filesystem::path& target,
                               const struct stat& before, const std::optional<std::filesystem::path>& backup,
                               const std::optional<std::filesystem::path>& copy) {
    // Saved once in this batch already (dropped twice, or reached by another name):
    // its content before the batch is kept.
    const FileIdentity read = FileIdentity::Of(before);
    if (const auto found = bySavedFile_.find({read.device, read.inode}); found != bySavedFile_.end()) {
        const Entry& entry = entries_[found->second];
        if (entry.now == read) {
            saving_ = found->second;
            return !entry.kept.empty();
        }
    }
    Entry entry{photo, {}, false, std::nullopt, before, false, std::nullopt};
    // The file that holds the old content: the photo's own, as the save read it, or
    // the save's copy of it where the photo's own file is about to change.
    const std::filesystem::path source = copy ? *copy : target;
    struct stat held = before;
    if (copy && (::stat(copy->c_str(), &held) != 0 || held.st_size != before.st_size)) held = {};
    struct stat made {};
    if (backup && ::stat(backup->c_str(), &made) == 0 && made.st_size == before.st_size) {
        entry.kept = *backup;
        entry.backup = FileIdentity::Of(made);
    } else if (held.st_ino == 0) {
        // A copy that is not the old content: nothing to keep.
    } else if (auto beside = LinkBeside(source, target, held)) {
        entry.kept = *beside;
        entry.owned = true;
    } else if (auto inFolder = KeepInFolder(source, held)) {
        entry.kept = *inFolder;
        entry.owned = true;
    }
    const bool kept = !entry.kept.empty();
    entries_.push_back(std::move(entry));
    saving_ = entries_.size() - 1;
    return kept;
}

bool UndoJournal::LinksRecord() {
    // Opened once a batch: each save appends to it without an open of its own.
    if (!linksRecord_.Valid() && OpenBatchFolder() == 0) linksRecord_ = OpenList(batchFolder_ / kLinksRecord);
    return linksRecord_.Valid();
}

std::optional<std::filesystem::path> UndoJournal::LinkBeside(const std::filesystem::path& source,
                                                             const std::filesystem::path& target,
                                                             const struct stat& held) {
    // Recorded whole, for the process that removes or takes it over, wherever it runs.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(target, ec).parent_path();
    if (ec) return std::nullopt;
    const std::string prefix = "." + target.filename().string() + kHiddenMark;
    // Where the cache takes no record, the name is made all the same: this process's
    // undo needs nothing more, and a kill leaves it beside its photo, holding the
    // photo's previous content, which nothing removes: no photo is ever lost by it.
    bool recorded = LinksRecord();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::filesystem::path name = folder / (prefix + RandomSuffix());
        // Recorded first: a process killed right after the link leaves a name the next
        // journal finds. Not flushed: a kill leaves the page cache to the next process.
        std::string line = name.string();
        line.push_back('\0');
        if (recorded && WriteAll(linksRecord_.Get(), line) != 0) recorded = false;
        if (::link(source.c_str(), name.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;  // no links here, a name too long, a full folder
        }
        // The name must hold the file the save read, not one put there meanwhile.
        struct stat linked {};
        if (::lstat(name.c_str(), &linked) == 0 && linked.st_dev == held.st_dev && linked.st_ino == held.st_ino) {
            return name;
        }
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> UndoJournal::KeepInFolder(const std::filesystem::path& source,
                                                               const struct stat& held) {
    if (OpenBatchFolder() != 0) return std::nullopt;
    const std::filesystem::path kept = batchFolder_ / std::to_string(entries_.size());
    ::unlink(kept.c_str());  // left by a keep that was let go, if its removal failed
    if (::link(source.c_str(), kept.c_str()) == 0) {
        struct stat linked {};
        if (::stat(kept.c_str(), &linked) == 0 && linked.st_dev == held.st_dev && linked.st_ino == held.st_ino) {
            return kept;
        }
        ::unlink(kept.c_str());
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(held.st_size);
    if (!CopyFits(batchFolder_, copied_, size)) return std::nullopt;
    // Not flushed: the journal lives no longer than the process, and the page cache
    // holds a copy as long as that. A full cache fails the copy, which goes again.
    if (CopyToNewFile(source, kept, /*flush=*/false) != 0) return std::nullopt;
    struct stat copy {};
    if (::stat(kept.c_str(), &copy) != 0 || copy.st_size != held.st_size) {
        ::unlink(kept.c_str());  // the photo changed under the copy: not what the save read
        return std::nullopt;
    }
    copied_ += size;
    return kept;
}

void UndoJournal::Saved(const std::filesystem::path&, const std::optional<FileIdentity>& now) {
    if (!saving_) return;
    const std::size_t i = *saving_;
    saving_.reset();
    Entry& entry = entries_[i];
    if (entry.now) bySavedFile_.erase({entry.now->device, entry.now->inode});
    entry.now = now;
    entry.rewritten = true;
    if (now) bySavedFile_[{now->device, now->inode}] = i;
    Record(i);
}

void UndoJournal::EndBatch() {
    if (entriesRecord_.Valid()) Record(std::string("E") + '\0');
}

void UndoJournal::LeaveUnfinished() {
    // What a batch folder keeps is the next start's now: nothing of it is removed.
    if (!batchFolder_.empty()) {
        entries_.clear();
        batchFolder_.clear();
    }
    LetGo();
}

void UndoJournal::Record(std::size_t index) {
    // Written with the batch folder, where the photos saved before it went unrecorded:
    // with backups on, the folder is first needed here.
    if (!entriesRecord_.Valid() && (OpenBatchFolder() != 0 || !entriesRecord_.Valid())) return;
    const Entry& entry = entries_[index];
    std::error_code ec;
    // Absolute, for a process that starts in another folder.
    const std::filesystem::path photo = std::filesystem::absolute(entry.photo, ec);
    const std::filesystem::path kept = entry.kept.empty() ? entry.kept : std::filesystem::absolute(entry.kept, ec);
    if (ec) return;
    std::string record;
    for (const std::string& field :
         {std::string("P"), std::to_string(index), photo.string(), kept.string(), std::string(entry.owned ? "1" : "0"),
          BeforeField(entry.previous), IdentityField(entry.now), IdentityField(entry.backup)}) {
        record += field;
        record.push_back('\0');
    }
    Record(record);
}

void UndoJournal::Record(const std::string& fields) {
    // One write each, so that a kill never leaves half a record; a failed one leaves
    // the photo out of a takeover, not out of this process's undo.
    WriteAll(entriesRecord_.Get(), fields);
}

void UndoJournal::WritingInPlace(const std::filesystem::path& target, const std::filesystem::path& guard,
                                 const FileIdentity& before) {
    if (saving_) RecordInPlace(*saving_, target, guard, before);
}

void UndoJournal::RecordInPlace(std::size_t index, const std::filesystem::path& target,
                                const std::filesystem::path& guard, const FileIdentity& before) {
    if (!entriesRecord_.Valid() && (OpenBatchFolder() != 0 || !entriesRecord_.Valid())) return;
    std::error_code ec;
    const std::filesystem::path photo = std::filesystem::absolute(target, ec);
    const std::filesystem::path kept = std::filesystem::absolute(guard, ec);
    if (ec) return;
    std::string record;
    for (const std::string& field :
         {std::string("I"), std::to_string(index), photo.string(), kept.string(), IdentityField(before)}) {
        record += field;
        record.push_back('\0');
    }
    Record(record);
    // On the disk with the guard, before the photo changes: a system crash in the middle
    // of the write is put right at the next start too.
    ::fdatasync(entriesRecord_.Get());
}

int UndoJournal::AdoptInterrupted() {
    LetGo();
    cutShort_.clear();
    std::error_code ec;
    for (const std::filesystem::path& candidate : BatchFolders(folder_)) {
        FileDescriptor lock = LockLeftBatchFolder(candidate);
        if (!lock.Valid()) continue;
        const std::vector<std::vector<std::string>> records =
            RecordsOf(FieldsOf(ReadWhole(candidate / kEntriesRecord)));
        // First of all, a photo left part-written gets its content back, in every batch
        // a killed process left.
        for (UndoJournal::CutShort& found : SettleWritesInPlace(InPlaceWritesOf(records))) {
            cutShort_.push_back(std::move(found));
        }
        // One batch is taken over; the others are left for the next journal to remove.
        if (!entries_.empty()) continue;
        std::vector<Entry> adopted;
        std::map<long long, std::size_t> places;
        bool ended = false;
        for (const std::vector<std::string>& record : records) {
            if (record[0] == "E") ended = true;
            if (record[0] != "P") continue;
            Entry entry{record[2], record[3], record[4] == "1", std::nullopt, {}, true, std::nullopt};
            const std::vector<long long> index = NumbersOf(record[1], 1);
            if (index.empty() || !BeforeOf(record[5], entry.previous) || !IdentityOf(record[6], entry.now) ||
                !IdentityOf(record[7], entry.backup)) {
                break;
            }
            // What the journal owns it removes later: only names of its own making.
            if (entry.owned && entry.kept.parent_path() != std::filesystem::absolute(candidate, ec) &&
                entry.kept.filename().string().find(kHiddenMark) == std::string::npos) {
                entry.kept.clear();
                entry.owned = false;
            }
            const auto [place, first] = places.try_emplace(index[0], adopted.size());
            if (first) {
                adopted.push_back(std::move(entry));
            } else {
                adopted[place->second].now = entry.now;
            }
        }
        // A batch that ran to its end, or rewrote nothing, is only removed.
        if (ended || adopted.empty()) continue;
        std::set<std::filesystem::path> kept;
        for (const Entry& entry : adopted) {
            if (entry.owned) kept.insert(entry.kept);
        }
        // Names made for saves that never took place go now.
        RemoveRecordedLinks(candidate, kept);
        entries_ = std::move(adopted);
        batchFolder_ = candidate;
        batchLock_ = lock.Release();
        // Its undo records its writes in place there too.
        entriesRecord_ = OpenList(batchFolder_ / kEntriesRecord);
    }
    return static_cast<int>(entries_.size());
}

std::vector<UndoJournal::CutShort> UndoJournal::PutBackCutShortWrites(const std::filesystem::path& folder) {
    std::vector<CutShort> cutShort;
    for (const std::filesystem::path& candidate : BatchFolders(folder)) {
        // A journal that lives sees to its own writes.
        if (!LockLeftBatchFolder(candidate).Valid()) continue;
        for (CutShort& found : SettleWritesOf(candidate)) cutShort.push_back(std::move(found));
    }
    return cutShort;
}

void UndoJournal::NotSaved(const std::filesystem::path&) {
    if (!saving_) return;
    const std::size_t i = *saving_;
    saving_.reset();
    // A first save is the last entry (a save keeps and saves before the next one
    // keeps): it goes whole, and no other entry's place changes.
    if (entries_[i].rewritten || i + 1 != entries_.size()) return;
    if (entries_[i].owned) ::unlink(entries_[i].kept.c_str());
    entries_.pop_back();
}

UndoJournal::Outcome UndoJournal::RestoreLastBatch(const SaveHooks* hooks) {
    static const SaveHooks systemCalls;
    Outcome outcome;
    givenBack_.clear();
    {
        FolderSyncList folders;  // flushed once each, before the outcome is told
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            if (!entry.rewritten) continue;
            switch (Restore(i, folders, hooks ? *hooks : systemCalls)) {
            case Restored::Yes:
                outcome.restored.push_back(entry.photo);
                // What is under its name now, for an earlier batch's undo to recognise.
                if (struct stat left {}; ::stat(entry.photo.c_str(), &left) == 0) {
                    givenBack_.push_back({FileIdentity::Of(entry.previous), FileIdentity::Of(left)});
                }
                break;
            case Restored::Changed:
                outcome.changed.push_back(entry.photo);
                break;
            case Restored::Failed:
                outcome.failed.push_back(entry.photo);
                break;
            case Restored::NotKept:
                outcome.notKept.push_back(entry.photo);
                break;
            }
        }
    }
    LetGo();
    return outcome;
}

void UndoJournal::LaterBatchUndone(const std::vector<GivenBack>& givenBack) {
    for (const GivenBack& back : givenBack) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& entry = entries_[i];
            // The later batch's keep gave the file a second name, which moved its change
            // time: the rest must be as this batch left it.
            if (!entry.rewritten || !entry.now || !entry.now->SameButForLinks(back.found)) continue;
            bySavedFile_.erase({entry.now->device, entry.now->inode});
            entry.now = back.left;
            bySavedFile_[{back.left.device, back.left.inode}] = i;
            // A takeover after a kill finds the photo as this process left it.
            Record(i);
            break;
        }
    }
}

UndoJournal::Restored UndoJournal::Restore(std::size_t index, FolderSyncList& folders, const SaveHooks& hooks) {
    const Entry& entry = entries_[index];
    // Under the photo's lock, so that a process stamping it takes turns with the undo.
    const Result<LockedFile> current = OpenLockedForReading(entry.photo);
    if (!current) {
        // Gone, or something else under its name: no longer the photo the batch left.
        const Failure& why = current.Error();
        const bool replaced = why.code == SaveError::NotRegularFile || why.systemError == ENOENT ||
                              why.systemError == EISDIR;
        return replaced ? Restored::Changed : Restored::Failed;
    }
    if (!entry.now || FileIdentity::Of(current->status) != *entry.now) return Restored::Changed;
    // Made read-only since (or this process may no longer write it): the undo is no
    // change of the user's, but the permissions say the photo is to stay as it is now.
    if (DeniesChange(entry.photo, current->status)) return Restored::Changed;
    if (entry.kept.empty()) return Restored::NotKept;
    try {
        FileDescriptor kept(::open(entry.kept.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat keptStatus {};
        if (!kept.Valid() || ::fstat(kept.Get(), &keptStatus) != 0) {
            return entry.backup ? Restored::NotKept : Restored::Failed;
        }
        // A backup is the user's: one removed, replaced or changed since no longer holds
        // what the photo had (its change time moved when the photo's new file took over).
        if (entry.backup && !FileIdentity::Of(keptStatus).SameButForLinks(*entry.backup)) return Restored::NotKept;
        const Result<std::filesystem::path> photo = RewriteTarget(entry.photo);
        if (!photo) return Restored::Failed;
        // A photo with other names gets its content back in its own file, so that it
        // stays one photo.
        if (current->status.st_nlink > 1) {
            if (!RestoreInPlace(index, *photo, kept.Get(), keptStatus, hooks)) return Restored::Failed;
            folders.Add(photo->parent_path());
            return Restored::Yes;
        }
        // No backup of the batch's version: it is the one the user takes back. The kept
        // content goes file to file.
        const Replacement replacement{{WritePiece{{}, TailCopy{kept.Get(), 0, keptStatus.st_size}}}, entry.previous.st_uid,
                                      entry.previous.st_gid, entry.previous.st_mode & 07777,
                                      std::array{entry.previous.st_atim, entry.previous.st_mtim}};
        if (ReplaceFile(*photo, replacement, entry.now, {}, hooks)) return Restored::Failed;
        folders.Add(photo->parent_path());
        return Restored::Yes;
    } catch (const std::bad_alloc&) {
        // The photo stays as the batch left it.
        return Restored::Failed;
    }
}

bool UndoJournal::RestoreInPlace(std::size_t index, const std::filesystem::path& target, int kept,
                                 const struct stat& keptStatus, const SaveHooks& hooks) {
    const Entry& entry = entries_[index];
    const std::array times{entry.previous.st_atim, entry.previous.st_mtim};
    // The guard holds what the undo gives back, so that a write cut short is finished
    // at the next start: a second name of the kept file where it can be, else a copy.
    const std::filesystem::path guard = GuardNameOf(target, entry.now->inode);
    bool linked = ::link(entry.kept.c_str(), guard.c_str()) == 0;
    struct stat made {};
    if (linked && (::stat(guard.c_str(), &made) != 0 || made.st_dev != keptStatus.st_dev ||
                   made.st_ino != keptStatus.st_ino)) {
        ::unlink(guard.c_str());  // the name leads elsewhere than the file read
        linked = false;
    }
    if (!linked && CopyOpenToNewFile(kept, keptStatus.st_size, guard, 0600, times) != 0) return false;
    SyncFolder(target.parent_path());
    RecordInPlace(index, target, guard, *entry.now);
    const InPlaceContent content{{WritePiece{{}, TailCopy{kept, 0, keptStatus.st_size}}}, keptStatus.st_size, times};
    bool partWritten = false;
    return !WriteInPlace(target, *entry.now, content, guard, hooks, {}, partWritten);
}

int UndoJournal::OpenBatchFolder() {
    if (!batchFolder_.empty()) return 0;
    // Tried once a batch: a cache that cannot be written is not asked again per photo.
    if (batchFolderError_ != 0) return batchFolderError_;
    batchFolderError_ = MakeBatchFolder();
    return batchFolderError_;
}

int UndoJournal::MakeBatchFolder() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return ec.value();
    RemoveAbandonedBatchFolders();
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = (folder_ / (kBatchPrefix + "XXXXXX")).string();
        if (!::mkdtemp(name.data())) return errno;  // mode 0700: photos may be private
        FileDescriptor lock(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!lock.Valid()) continue;
        while (::flock(lock.Get(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (NoLocksHere(errno)) break;
            return errno;
        }
        // Another journal may have taken the new folder for an abandoned one before
        // the lock was held, and removed it: it is this journal's once locked and
        // still there.
        struct stat named {}, held {};
        if (::stat(name.c_str(), &named) == 0 && ::fstat(lock.Get(), &held) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            batchFolder_ = name;
            batchLock_ = lock.Release();
            entriesRecord_ = OpenList(batchFolder_ / kEntriesRecord);
            return 0;
        }
    }
    return EAGAIN;
}

void UndoJournal::RemoveAbandonedBatchFolders() const {
    std::error_code ec;
    for (const auto& candidate : BatchFolders(folder_)) {
        const FileDescriptor lock = LockLeftBatchFolder(candidate);
        if (!lock.Valid()) continue;
        SettleWritesOf(candidate);
        RemoveRecordedLinks(candidate);
        std::filesystem::remove_all(candidate, ec);
    }
}

void UndoJournal::LetGo() {
    for (const Entry& entry : entries_) {
        if (entry.owned) ::unlink(entry.kept.c_str());
    }
    entries_.clear();
    saving_.reset();
    batchFolderError_ = 0;
    bySavedFile_.clear();
    copied_ = 0;
    linksRecord_ = FileDescriptor();
    entriesRecord_ = FileDescriptor();
    if (!batchFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(batchFolder_, ignored);
        batchFolder_.clear();
    }
    if (batchLock_ >= 0) {
        ::close(batchLock_);
        batchLock_ = -1;
    }
}

}  // namespace veltrin
