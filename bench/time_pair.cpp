// Times two commands in turn, A B A B ..., each as a whole process started with
// posix_spawn (no shell in between) after a sync, and prints both medians and the median of the
// ratios A/B pair by pair, which a machine whose speed drifts disturbs least.
//   time_pair ROUNDS 'COMMAND A' 'COMMAND B'     (words split at spaces; no quoting)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> Words(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Microseconds from the spawn to the reaping of the process; its output goes to /dev/null.
double Run(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Nothing the other command left unflushed is paid for by this one.
    sync();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: time_pair ROUNDS 'COMMAND A' 'COMMAND B'\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const auto a = Words(argv[2]), b = Words(argv[3]);
    Run(a);  // warm-up: the page cache and the dynamic loader's caches
    Run(b);
    std::vector<double> as, bs, ratios;
    for (int r = 0; r < rounds; ++r) {
        as.push_back(Run(a));
        bs.push_back(Run(b));
        ratios.push_back(as.back() / bs.back());
    }
    std::printf("A median %.0f us, B median %.0f us, A/B per pair: median %.3f (min %.3f, max %.3f)\n", Median(as),
                Median(bs), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
