#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XMacroExpander.hpp>
#include <com/sun/star/util/theMacroExpander.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include "platform/display/SessionDisplay.h"
#include "platform/process/Spawn.h"
#include "platform/spreadsheet/uno/UnoSpreadsheet.h"
#include "platform/spreadsheet/uno/UnoText.h"

namespace quorix {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using uno::guarded;
using uno::toOUString;

namespace {

// The local UNO runtime, set up once per process from the office's own
// bootstrap file so that its type libraries describe the remote calls. It is
// deliberately never destroyed: the runtime's own statics are torn down in an
// order of their own at exit.
const Reference<css::uno::XComponentContext>& localContext() {
    static const auto* context = [] {
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            "vnd.sun.star.pathname:" QUORIX_OFFICE_PROGRAM_DIR "/fundamentalrc");
        return new Reference<css::uno::XComponentContext>(guarded(
            "starting the UNO runtime", [] { return cppu::defaultBootstrap_InitialComponentContext(); }));
    }();
    return *context;
}

constexpr const char* kStartTokenName = "QuorixStartToken";

// Start tokens differ between hosts of one process, too.
std::atomic<unsigned> startCount{0};

bool exited(pid_t pid, int& status) {
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

OfficeDisplay OfficeDisplay::FromProcess() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return {NormalXDisplay(x ? x : ""), wayland ? wayland : ""};
}

struct UnoSpreadsheetHost::Impl {
    // One way to an office: the pipe it accepts on and the profile the
    // soffice run for it starts with (empty: the user's own).
    struct Road {
        std::string pipe;
        std::filesystem::path profile;
        pid_t child = 0;  // the soffice we ran for this road, until reaped
    };

    UnoOfficeOptions options;
    Road userRoad;
    Road ownRoad;
    Reference<css::uno::XComponentContext> remote;
    Road* startedRoad = nullptr;  // the road whose soffice became the office
    std::string startToken;
    // A soffice we ran is still coming up while connect() waits for it.
    std::atomic<bool> starting{false};

    // Whether the office behind `remote` is the one our soffice started,
    // rather than the user's office that took our request over.
    bool carriesOurToken(const Reference<css::uno::XComponentContext>& answer) const {
        try {
            const OUString seen = css::util::theMacroExpander::get(answer)->expandMacros(
                toOUString("${" + std::string(kStartTokenName) + "}"));
            return !startToken.empty() && uno::toUtf8(seen) == startToken;
        } catch (const css::uno::Exception&) {
            return false;
        }
    }

    // The display the office shows its windows on: its bootstrap variables
    // fall back to its environment.
    std::optional<OfficeDisplay> displayOf(const Reference<css::uno::XComponentContext>& answer) const {
        try {
            const auto expander = css::util::theMacroExpander::get(answer);
            return OfficeDisplay{
                NormalXDisplay(uno::toUtf8(expander->expandMacros(toOUString("${DISPLAY}")))),
                uno::toUtf8(expander->expandMacros(toOUString("${WAYLAND_DISPLAY}")))};
        } catch (const css::uno::Exception&) {
            return std::nullopt;
        }
    }

    // An office that cannot say where it shows its windows is not taken
    // for ours either.
    bool inOurSession(const Reference<css::uno::XComponentContext>& answer) const {
        return displayOf(answer) == options.display;
    }

    static OUString pipeUrl(const Road& road) {
        return toOUString("uno:pipe,name=" + road.pipe + ";urp;StarOffice.ComponentContext");
    }

    // The remote context when something answers on the road's pipe, else
    // null. Nobody on the pipe is a clear no. A bridge dropped while it is
    // set up is not: an office that is just ending does it, and so, now and
    // then on a loaded machine, does one that goes on answering. That is
    // asked again a few times before the office is taken to be gone, so
    // that no soffice is run for an office that is there.
    static Reference<css::uno::XComponentContext> tryResolve(const Road& road) {
        constexpr int kTries = 4;
        constexpr auto kPause = std::chrono::milliseconds(50);
        for (int attempt = 1;; ++attempt) {
            try {
                const auto resolver = css::bridge::UnoUrlResolver::create(localContext());
                return Reference<css::uno::XComponentContext>(resolver->resolve(pipeUrl(road)),
                                                              UNO_QUERY_THROW);
            } catch (const css::connection::NoConnectException&) {
                return {};
            } catch (const css::uno::RuntimeException&) {
                if (attempt == kTries) return {};
            }
            std::this_thread::sleep_for(kPause);
        }
    }

    // The cached connection, when the office behind it still answers.
    bool alive() {
        if (!remote.is()) return false;
        try {
            return remote->getServiceManager().is();
        } catch (const css::uno::RuntimeException&) {
            remote.clear();
            return false;
        }
    }

    void reapChildren() {
        for (Road* road : {&userRoad, &ownRoad}) {
            int status = 0;
            if (road->child > 0 && exited(road->child, status)) road->child = 0;
        }
    }

    void spawnOffice(Road& road) {
        const std::filesystem::path program = options.soffice.empty() ? QUORIX_SOFFICE : options.soffice;
        std::vector<std::string> args{program.string(),
                                      "--accept=pipe,name=" + road.pipe + ";urp;StarOffice.ComponentContext",
                                      "--norestore", "--nologo", "--nodefault"};
        if (options.headless) {
            args.push_back("--headless");
            args.push_back("--invisible");
        }
        // Only an office that this soffice became sees its own command line's
        // bootstrap variables; one that took the request over does not.
        startToken = "quorix-" + std::to_string(getpid()) + "-" + std::to_string(++startCount);
        args.push_back("-env:" + std::string(kStartTokenName) + "=" + startToken);
        if (!road.profile.empty()) {
            args.push_back("-env:UserInstallation=" + uno::toUtf8(uno::fileUrl(road.profile)));
        }
        // A process group of its own: the office outlives a Ctrl+C in our
        // terminal, and an office we started can be ended as a whole.
        SpawnOptions spawnOptions;
        spawnOptions.silenceOutput = true;
        spawnOptions.ownProcessGroup = true;
        pid_t pid = 0;
        if (const int rc = Spawn(args, spawnOptions, pid); rc != 0) {
            throw SpreadsheetStartError("cannot run " + program.string() + ": " + std::strerror(rc),
                                        SpreadsheetReason::CannotRun, {program.string()});
        }
        road.child = pid;
    }

    // After soffice was run: wait for the pipe. The soffice we ran either
    // becomes the office or hands the request to the running one and ends
    // with 0; ending otherwise is a failed start. While it runs it is
    // coming up (a cold start with a new profile on a busy machine takes
    // many seconds): it is waited for up to startLimit. Once it handed the
    // request over, the running office has startTimeout to answer.
    Reference<css::uno::XComponentContext> waitForPipe(Road& road) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begun = Clock::now();
        Clock::time_point handedOverBound = begun + options.startTimeout;
        const Clock::time_point startBound = std::max(begun + options.startLimit, handedOverBound);
        struct Starting {
            std::atomic<bool>& flag;
            ~Starting() { flag = false; }
        } startingEnds{starting};
        for (;;) {
            int status = 0;
            starting = road.child > 0;
            if (auto answer = tryResolve(road); answer.is()) {
                startedRoad = carriesOurToken(answer) ? &road : nullptr;
                return answer;
            }
            if (road.child > 0 && exited(road.child, status)) {
                road.child = 0;
                starting = false;
                if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                    throw SpreadsheetStartError(
                        "the office ended during its start (status " + std::to_string(status) + ")",
                        SpreadsheetReason::EndedDuringStart);
                }
                handedOverBound = std::max(handedOverBound, Clock::now() + options.startTimeout);
            }
            const Clock::time_point now = Clock::now();
            if (now >= (road.child > 0 ? startBound : handedOverBound)) {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - begun);
                // The operator's text gives whole seconds, at least one.
                const auto seconds = std::max<long long>(1, (waited.count() + 500) / 1000);
                throw SpreadsheetStartError("the office did not answer on the pipe " + road.pipe +
                                                " within " + std::to_string(waited.count()) + " ms",
                                            SpreadsheetReason::NoAnswerAtStart, {std::to_string(seconds)});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The office on the road: the one answering its pipe, else the one its
    // soffice starts or hands the request to. Null when that office belongs
    // to another session.
    Reference<css::uno::XComponentContext> reach(Road& road, SpreadsheetReach& how) {
        auto answer = tryResolve(road);
        how = SpreadsheetReach::Attached;
        if (!answer.is()) {
            // A soffice of ours that outlived the last wait is still
            // starting: wait for it again rather than run another one.
            if (road.child <= 0) spawnOffice(road);
            answer = waitForPipe(road);
            how = SpreadsheetReach::Started;
        }
        if (inOurSession(answer)) return answer;
        return {};
    }

    std::string otherSessionText() const {
        return "the office answering on the pipe " + userRoad.pipe +
               " shows its windows on another display, not on " + shownDisplay();
    }
    std::string shownDisplay() const {
        return options.display.wayland.empty() ? options.display.x : options.display.wayland;
    }
};

UnoSpreadsheetHost::UnoSpreadsheetHost(UnoOfficeOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->userRoad = {impl_->options.pipeName, impl_->options.userInstallation};
    impl_->ownRoad = {impl_->options.pipeName + "-own", impl_->options.ownProfile};
    // The bridge writes to the office over a local socket. An office that
    // went away must turn into a failed call, not end this process with
    // SIGPIPE; a handler someone else installed is left alone.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

UnoSpreadsheetHost::~UnoSpreadsheetHost() {
    impl_->reapChildren();
}

SpreadsheetConnection UnoSpreadsheetHost::connect() {
    impl_->reapChildren();
    SpreadsheetReach how = SpreadsheetReach::Attached;
    if (!impl_->alive()) {
        impl_->remote = impl_->reach(impl_->userRoad, how);
        // The office of the user's profile serves another session: this
        // session's office runs with a profile of its own.
        if (!impl_->remote.is() && !impl_->options.ownProfile.empty())
            impl_->remote = impl_->reach(impl_->ownRoad, how);
        if (!impl_->remote.is())
            throw SpreadsheetStartError(impl_->otherSessionText(), SpreadsheetReason::OtherSession,
                                        {impl_->shownDisplay()});
    }
    return SpreadsheetConnection{uno::makeSpreadsheet(impl_->remote, impl_->options.hidden), how};
}

bool UnoSpreadsheetHost::starting() const {
    return impl_->starting.load();
}

bool UnoSpreadsheetHost::terminateOffice(std::chrono::milliseconds bound) {
    if (!impl_->startedRoad) return false;
    Impl::Road& road = *impl_->startedRoad;
    impl_->startedRoad = nullptr;
    if (impl_->alive()) {
        try {
            css::frame::Desktop::create(impl_->remote)->terminate();
        } catch (const css::uno::Exception&) {
            // The connection drops while the office ends.
        }
    }
    impl_->remote.clear();
    if (road.child <= 0) return true;
    const pid_t group = road.child;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (!exited(road.child, status)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-group, SIGKILL);
            waitpid(road.child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    road.child = 0;
    return true;
}

}  // namespace quorix
