// The floor for rewriting photos at the disk's pace: read each file whole, write it to
// a new file in the same folder and start its write-back at once; when a window of
// files is in flight, flush the oldest and rename it over its original; at the end
// flush and rename the rest and flush each folder once. Every file is renamed only
// after its own new content is on the disk, as a safe save must; nothing can do so
// with less work than this.
//   pipelined_floor [--window N] FILE...     (N files in flight, 16 unless told)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

struct InFlight {
    std::string path, temp;
    int fd;
};

// Reads the file and writes its copy beside it, write-back started: -1 on failure.
int WriteAhead(const std::string& path, const std::string& temp) {
    const int in = open(path.c_str(), O_RDONLY);
    if (in < 0) return -1;
    struct stat st {};
    fstat(in, &st);
    std::vector<char> data(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t r = read(in, data.data() + got, data.size() - got);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    close(in);
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
    if (out < 0) return -1;
    if (!WriteAll(out, data.data(), got)) {
        close(out);
        return -1;
    }
    sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    return out;
}

bool Complete(const InFlight& f) {
    const bool ok = fdatasync(f.fd) == 0;
    close(f.fd);
    return ok && rename(f.temp.c_str(), f.path.c_str()) == 0;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t window = 16;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--window") == 0) {
        window = static_cast<std::size_t>(std::atoi(argv[2]));
        first = 3;
    }
    int failed = 0;
    std::set<std::string> folders;
    std::deque<InFlight> inFlight;
    for (int i = first; i < argc; ++i) {
        while (!inFlight.empty() && inFlight.size() >= window) {
            failed += Complete(inFlight.front()) ? 0 : 1;
            inFlight.pop_front();
        }
        const std::string path = argv[i];
        const std::string temp = path + ".floor-tmp";
        const int fd = WriteAhead(path, temp);
        if (fd < 0) {
            ++failed;
            continue;
        }
        inFlight.push_back({path, temp, fd});
        folders.insert(FolderOf(path));
    }
    for (const InFlight& f : inFlight) failed += Complete(f) ? 0 : 1;
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return failed == 0 ? 0 : 1;
}
