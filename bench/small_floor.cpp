// The floor for re-dating one small photo: read it, write it to a new file beside it,
// flush that and rename it over the original, flush the folder. A program that does
// this and nothing else starts, works and ends as fast as a safe save of one file can.
//   small_floor FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string path = argv[1];
    const int in = open(path.c_str(), O_RDONLY);
    if (in < 0) return 1;
    struct stat st {};
    fstat(in, &st);
    std::vector<char> data(static_cast<std::size_t>(st.st_size));
    if (read(in, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return 1;
    close(in);
    const std::string temp = path + ".floor-tmp";
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
    if (out < 0 || write(out, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return 1;
    if (fsync(out) != 0 || close(out) != 0 || rename(temp.c_str(), path.c_str()) != 0) return 1;
    const auto slash = path.rfind('/');
    const int folder = open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}
