// The floor for rewriting photos: read each file whole, write it to a new file in the
// same folder, flush it to disk and rename it over the original; at the end flush
// each folder once, so the renames are on disk too. Nothing can save a file safely
// with less work than this.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

bool Rewrite(const std::string& path) {
    const int in = open(path.c_str(), O_RDONLY);
    if (in < 0) return false;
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
    const std::string tmp = path + ".floor-tmp";
    const int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
    if (out < 0) return false;
    const bool ok = WriteAll(out, data.data(), got) && fsync(out) == 0;
    close(out);
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    int failed = 0;
    std::set<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        failed += Rewrite(argv[i]) ? 0 : 1;
        folders.insert(FolderOf(argv[i]));
    }
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return failed == 0 ? 0 : 1;
}
