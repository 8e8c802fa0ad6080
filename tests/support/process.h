// Running programs and pieces of a test in child processes.
#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrin::testing {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + the signal that ended the process
    std::string out, err;
};

namespace detail {

inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

inline int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace detail

// How a spawned program's standard output is set up.
enum class Stdout { Captured, Closed, DevFull };

// Runs a program with its arguments (no shell), looked up on PATH when the name has
// no slash. `env` replaces the environment; without it the test's own is passed on.
// Standard error is read after standard output, so it must stay small.
inline ProcessResult Spawn(const std::vector<std::string>& argv,
                           const std::optional<std::vector<std::string>>& env = std::nullopt,
                           Stdout stdoutMode = Stdout::Captured) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (stdoutMode) {
    case Stdout::Captured:
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        break;
    case Stdout::Closed:
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        break;
    case Stdout::DevFull:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> args = argv;
    std::vector<char*> argp, envp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> envCopy = env.value_or(std::vector<std::string>{});
    for (std::string& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args.at(0).c_str(), &actions, nullptr, argp.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    ProcessResult result;
    if (rc == 0) {
        result.out = detail::ReadAll(out[0]);
        result.err = detail::ReadAll(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = detail::StatusOf(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    if (rc != 0) throw std::runtime_error("cannot run " + argv.at(0) + ": " + std::to_string(rc));
    return result;
}

// Starts body in a forked child that exits with its result; the child never returns
// into the test.
inline pid_t StartChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

// The child's exit status, or 128 + the signal that ended it, once it has ended.
inline int WaitForChild(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return detail::StatusOf(status);
}

// Runs body in a forked child and returns its exit status, or 128 + the signal
// that ended it.
inline int InChild(const std::function<int()>& body) { return WaitForChild(StartChild(body)); }

}  // namespace veltrin::testing
