// Replacing a file's content without ever leaving it damaged: the new content is
// written in full to a temporary file beside it, given its attributes, flushed, and
// only then renamed over it, while it is still the file the caller expects. At every
// moment the name holds either the complete old or the complete new content. Every
// failure removes the temporary file; only a process killed in the middle can leave
// one behind.
#include "filesafety/safe_replace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <system_error>

#include <fcntl.h>


namespace veltrin {

namespace {

Failure WriteFailure(int error) { return Failure{SaveError::UnableToWrite, error}; }

// The longest name a file may have in the folder.
std::size_t NameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The first bytes of a name that fit `limit`, cut where no UTF-8 character is
// split, so that file systems that insist on valid names take it too.
std::string CutName(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace

std::optional<Failure> WritePieces(int to, std::span<const WritePiece> pieces) {
    for (const WritePiece& piece : pieces) {
        if (const auto& copy = piece.copy) {
            if (auto failed = CopyRange(copy->fd, copy->offset, copy->length, to)) return failed;
        } else if (const int error = WriteAll(to, piece.bytes)) {
            return WriteFailure(error);
        }
    }
    return std::nullopt;
}

void IgnoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

Result<std::filesystem::path> RewriteTarget(const std::filesystem::path& path) {
    // A linked folder on the way needs nothing: the rename happens in the folder it
    // leads to.
    std::error_code ec;
    std::filesystem::path target = std::filesystem::is_symlink(path, ec) ? std::filesystem::canonical(path, ec) : path;
    if (ec) return WriteFailure(ec.value());
    return target;
}

std::string NameLeaving(const std::filesystem::path& photo, std::size_t room) {
    const std::size_t limit = NameLimit(photo.parent_path());
    return CutName(photo.filename().string(), limit > room ? limit - room : 0);
}

TempName TempNameOf(const std::filesystem::path& photo) {
    const std::string cut = NameLeaving(photo, 1 + kTempMark.size() + kTempRandomLength);
    return TempName{"." + cut + std::string(kTempMark), cut.size() == photo.filename().string().size()};
}

Result<PendingReplace> PendingReplace::Write(const std::filesystem::path& photo, const Replacement& replacement,
                                             const SaveHooks& hooks) {
    IgnoreFileSizeSignal();
    PendingReplace pending(photo, hooks);
    std::string name = (photo.parent_path() / (TempNameOf(photo).prefix + "XXXXXX")).string();
    // mkostemp opens with O_CREAT | O_EXCL: an existing file is never reused.
    pending.fd_ = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
    if (!pending.fd_.Valid()) return WriteFailure(errno);
    pending.temp_ = name;
    if (const int stop = hooks.Reach(SaveStep::TempCreated)) return WriteFailure(stop);

    if (auto failed = WritePieces(pending.fd_.Get(), replacement.content)) return *failed;
    if (const int stop = hooks.Reach(SaveStep::TempWritten)) return WriteFailure(stop);

    // Owner first: changing it clears set-id bits that the mode then restores.
    // Only root may give a file away, and network and FUSE mounts may refuse
    // both; a refusal leaves the defaults, the photo's content is what counts.
    const int fd = pending.fd_.Get();
    if (hooks.changeOwner(fd, replacement.owner, replacement.group) != 0) {
        hooks.changeOwner(fd, static_cast<uid_t>(-1), replacement.group);
    }
    hooks.changeMode(fd, replacement.mode);
    if (replacement.times) {
        ::futimens(fd, replacement.times->data());  // a file system without times still gets the photo
    }
    if (const int stop = hooks.Reach(SaveStep::TempAttributesSet)) return WriteFailure(stop);
    // Starts the write-back now without waiting for it, so that by the time the file is
    // flushed its data is mostly on the disk already, and a batch writing the next
    // photos meanwhile keeps the disk busy. File systems that cannot are flushed as ever.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return pending;
}

PendingReplace::PendingReplace(PendingReplace&& other) noexcept
    : photo_(std::move(other.photo_)),
      temp_(std::exchange(other.temp_, {})),
      fd_(std::move(other.fd_)),
      flushedFile_(std::move(other.flushedFile_)),
      replaced_(std::move(other.replaced_)),
      hooks_(other.hooks_),
      flushed_(other.flushed_),
      renamed_(other.renamed_) {}

PendingReplace::~PendingReplace() {
    fd_.Close();
    if (!renamed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

std::optional<Failure> PendingReplace::Flush() {
    // One flush covers the content and the attributes.
    if (::fsync(fd_.Get()) != 0) return WriteFailure(errno);
    // A second descriptor of the same file tells after the rename what was renamed
    // (the rename moves its change time); the close still reports a late write error.
    flushedFile_ = FileDescriptor(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
    if (const int error = fd_.Close()) return WriteFailure(error);
    if (const int stop = hooks_->Reach(SaveStep::TempSynced)) return WriteFailure(stop);
    flushed_ = true;
    return std::nullopt;
}

std::optional<Failure> PendingReplace::Commit(const std::optional<FileIdentity>& expected,
                                              const std::function<std::optional<Failure>()>& keepOld) {
    if (!flushed_) return WriteFailure(EINVAL);
    // Another program may have replaced or changed the photo since it was read;
    // its version must not be lost.
    if (expected && !StillNames(photo_, *expected)) return WriteFailure(0);
    if (keepOld) {
        if (auto failed = keepOld()) return failed;
    }
    if (expected && !StillNames(photo_, *expected, static_cast<bool>(keepOld))) return WriteFailure(0);
    if (::rename(temp_.c_str(), photo_.c_str()) != 0) return WriteFailure(errno);
    renamed_ = true;
    struct stat now {};
    if (flushedFile_.Valid() && ::fstat(flushedFile_.Get(), &now) == 0) replaced_ = FileIdentity::Of(now);
    flushedFile_.Close();
    return std::nullopt;
}

std::optional<Failure> ReplaceFile(const std::filesystem::path& photo, const Replacement& replacement,
                                   const std::optional<FileIdentity>& expected,
                                   const std::function<std::optional<Failure>()>& keepOld, const SaveHooks& hooks) {
    Result<PendingReplace> pending = PendingReplace::Write(photo, replacement, hooks);
    if (!pending) return pending.Error();
    if (auto failed = pending->Flush()) return failed;
    return pending->Commit(expected, keepOld);
}

}  // namespace veltrin
