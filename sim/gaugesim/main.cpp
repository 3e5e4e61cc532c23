// quorix-gaugesim: serves catalogue gauges on pseudo-terminals until it is
// stopped, printing the device path of each so a port map entry or a test
// can point at it.
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/serial/ComPortMapFile.h"
#include "sim/gaugesim/GaugeSimulator.h"

namespace {

// Per-gauge settings gathered while parsing. Each --gauge starts a new entry, and later options
// change the last one. A delay or stream of 0 means off, and a com of 0 means no PORTS.INI entry.
struct GaugeOptions {
    quorix::GaugeProfile profile;
    int delayMs = 0;
    int streamMs = 0;
    bool silent = false;
    std::string garbage;
    int com = 0;
};

void usage(std::ostream& out) {
    out << "usage: quorix-gaugesim [--list] --gauge KIND [options] [--gauge KIND [options]]...\n"
           "  --gauge KIND    serve a gauge of this kind; the options below apply to the last one\n"
           "  --value TEXT    the value it answers\n"
           "  --delay MS      answer MS milliseconds late\n"
           "  --silent        take requests and answer nothing\n"
           "  --stream MS     send a value every MS milliseconds by itself\n"
           "  --garbage TEXT  send TEXT before every answer (\\r, \\n and \\xHH are understood)\n"
           "  --com N         enter the gauge as COM number N in PORTS.INI of the data folder\n"
           "  --data-dir DIR  the data folder whose PORTS.INI --com writes (entries are removed at exit)\n"
           "  --list          print the gauge kinds and end\n"
           "Prints one line per gauge: kind, TAB, device path (TAB, COMn). Runs until interrupted.\n";
}

// Accepts only a whole non-negative decimal int. "12ms" fails on the trailing text, "-1" parses
// but is refused, and a value beyond int's range fails inside from_chars.
std::optional<int> number(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

// Turns \r, \n and \xHH into bytes. Any other escaped character stands for itself, so a doubled
// backslash gives one backslash, and a backslash that ends the text is kept.
std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out.push_back(s[i]);
            continue;
        }
        const char c = s[++i];
        if (c == 'r') {
            out.push_back('\r');
        } else if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'x' && i + 1 < s.size()) {
            int v = 0;
            const auto [end, ec] =
                std::from_chars(s.data() + i + 1, s.data() + std::min(s.size(), i + 3), v, 16);
            if (ec == std::errc()) {
                out.push_back(static_cast<char>(v));
                // Moves i to the last digit used, so the loop's ++i resumes right after it.
                i = static_cast<std::size_t>(end - s.data()) - 1;
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<GaugeOptions> gauges;
    std::string dataDir;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        // Consumes the next argument as this option's value by advancing a, and returns nullopt
        // when the option is the last argument.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (a + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++a]);
        };
        if (arg == "--list") {
            for (const auto& n : quorix::GaugeProfile::names()) std::cout << n << '\n';
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        }
        if (arg == "--gauge") {
            const auto kind = value();
            const auto profile = kind ? quorix::GaugeProfile::byName(*kind) : std::nullopt;
            if (!profile) {
                std::cerr << "quorix-gaugesim: unknown gauge kind (see --list)\n";
                return 2;
            }
            // The omitted com member is value-initialised to 0, so a gauge gets no COM entry
            // unless a --com follows it.
            gauges.push_back(GaugeOptions{*profile, 0, 0, false, {}});
            continue;
        }
        // --data-dir is global and may come before or after any --gauge; the last one given wins.
        if (arg == "--data-dir") {
            const auto dir = value();
            if (!dir) {
                std::cerr << "quorix-gaugesim: --data-dir needs a folder\n";
                return 2;
            }
            dataDir = *dir;
            continue;
        }
        // Every option handled below belongs to a gauge, so any other option before the first
        // --gauge, including an unknown one, ends with the usage text.
        if (gauges.empty()) {
            usage(std::cerr);
            return 2;
        }
        auto& g = gauges.back();
        if (arg == "--silent") {
            g.silent = true;
            continue;
        }
        // --silent is the only gauge option without a value. Each other one takes the next
        // argument, and a missing value stops with exit code 2.
        const auto v = value();
        if (!v) {
            std::cerr << "quorix-gaugesim: " << arg << " needs a value\n";
            return 2;
        }
        if (arg == "--value") {
            g.profile.value = unescape(*v);
        } else if (arg == "--garbage") {
            g.garbage = unescape(*v);
        } else if (arg == "--com") {
            const auto n = number(*v);
            if (!n || *n < 1 || *n > quorix::ComPortMap::kMaxComNumber) {
                std::cerr << "quorix-gaugesim: --com needs a number from 1 to 256\n";
                return 2;
            }
            g.com = *n;
        } else if (arg == "--delay" || arg == "--stream") {
            const auto ms = number(*v);
            if (!ms) {
                std::cerr << "quorix-gaugesim: " << arg << " needs milliseconds\n";
                return 2;
            }
            (arg == "--delay" ? g.delayMs : g.streamMs) = *ms;
        } else {
            usage(std::cerr);
            return 2;
        }
    }
    if (gauges.empty()) {
        usage(std::cerr);
        return 2;
    }
    // Checked only after all arguments are read, because --data-dir may come after the --com that
    // needs it.
    for (const auto& g : gauges) {
        if (g.com != 0 && dataDir.empty()) {
            std::cerr << "quorix-gaugesim: --com needs --data-dir\n";
            return 2;
        }
    }

    // Block the stop signals before the simulator's thread starts so it
    // inherits the mask and sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        quorix::GaugeSimulator sim;
        std::vector<int> entered;
        for (const auto& g : gauges) {
            // The index from addGauge identifies this gauge in every later setter and in the name
            // and path queries.
            const auto i = sim.addGauge(g.profile);
            sim.setAnswerDelayMs(i, g.delayMs);
            sim.setSilent(i, g.silent);
            sim.setGarbage(i, g.garbage);
            sim.setStreamIntervalMs(i, g.streamMs);
            std::cout << sim.name(i) << '\t' << sim.slavePath(i);
            if (g.com != 0) {
                if (!quorix::WriteComPortEntry(dataDir, g.com, sim.slavePath(i))) {
                    std::cerr << "quorix-gaugesim: cannot write " << quorix::PortsIniPath(dataDir) << '\n';
                    return 1;
                }
                entered.push_back(g.com);
                std::cout << "\tCOM" << g.com;
            }
            // endl flushes each line, so a test reading the output sees a gauge's path as soon as
            // that gauge exists.
            std::cout << std::endl;
        }
        int sig = 0;
        // Waits until one of the three blocked stop signals arrives; which one it was does not
        // matter.
        sigwait(&stopSignals, &sig);
        // The pseudo-terminals go away with us; so do their entries.
        for (const int com : entered) quorix::WriteComPortEntry(dataDir, com, "");
    } catch (const std::exception& e) {
        // Failures thrown while setting up the simulator end with exit code 1, distinct from
        // argument errors, which return 2.
        std::cerr << "quorix-gaugesim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
