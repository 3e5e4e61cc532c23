#pragma once

// The processes of a headless office that listens on a pipe of its own: the
// launcher and the office itself both carry the pipe's name on their
// command line. The tests and the bench stop and continue them (SIGSTOP,
// SIGCONT) to play an office that does not answer.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorix::test {

inline std::vector<pid_t> OfficeProcesses(const std::string& pipe) {
    std::vector<pid_t> out;
    const std::string mark = "name=" + pipe + ";";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (cmdline.find(mark) != std::string::npos) out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}

}  // namespace quorix::test
