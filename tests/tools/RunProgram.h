/*
 * Runs the program at `argv[0]` as its own process, with the caller's environment plus
 * `envChanges`, stdin from /dev/null and stdout and stderr sent to two files in a temporary
 * folder. It then polls every 2 ms until the child ends or `bound` passes, and kills it on
 * overrun. Both files are read only after the child has been reaped, so the output is complete.
 */
#pragma once

// Runs a helper program as its users do: a process of its own (no shell),
// in a chosen folder, its standard output and error caught apart, waited for
// within a bound.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/TempDir.h"

extern char** environ;

namespace quorix::test {

// A run that never started keeps `exited` false and `out` and `err` empty.
struct ProgramRun {
    bool started = false;
    bool exited = false;  // ended normally (not killed, not timed out)
    int status = -1;      // exit status when exited
    std::string out, err;
};

// `envChanges`: variables to set; an empty value removes the variable.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& workingDir,
                             const std::map<std::string, std::string>& envChanges = {},
                             std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    ProgramRun run;
    // The capture folder lives only for this call, so both files are read into `run` before it
    // returns.
    TempDir capture;
    const std::string outFile = capture.file("out"), errFile = capture.file("err");

    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        // Splits at the first '=', so "A=b=c" gives A and "b=c"; an entry without '=' is dropped.
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : envChanges) {
        if (value.empty())
            env.erase(name);
        else
            env[name] = value;
    }
    std::vector<std::string> entries;
    // The map hands the child its variables in name order, each name once.
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    pid_t pid = 0;
    // `posix_spawn` does not search PATH, so `argv[0]` must be a path the working folder or the
    // root can resolve.
    run.started = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!run.started) return run;

    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // A status of -1 marks a timeout, so `exited` stays false even though the killed child
            // was reaped.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.exited = status != -1 && WIFEXITED(status);
    if (run.exited) run.status = WEXITSTATUS(status);
    run.out = readBytes(outFile);
    run.err = readBytes(errFile);
    return run;
}

}  // namespace quorix::test
