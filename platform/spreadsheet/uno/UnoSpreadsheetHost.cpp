#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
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

struct UnoSpreadsheetHost::Impl {
    UnoOfficeOptions options;
    Reference<css::uno::XComponentContext> remote;
    pid_t child = 0;             // the soffice we ran, until it has been reaped
    bool startedOffice = false;  // that soffice became the office
    std::string startToken;

    // Whether the office behind `remote` is the one our soffice started,
    // rather than the user's office that took our request over.
    bool carriesOurToken(const Reference<css::uno::XComponentContext>& remote) const {
        try {
            const OUString seen = css::util::theMacroExpander::get(remote)->expandMacros(
                toOUString("${" + std::string(kStartTokenName) + "}"));
            return !startToken.empty() && uno::toUtf8(seen) == startToken;
        } catch (const css::uno::Exception&) {
            return false;
        }
    }

    OUString pipeUrl() const {
        return toOUString("uno:pipe,name=" + options.pipeName + ";urp;StarOffice.ComponentContext");
    }

    // The remote context when something answers on our pipe, else null.
    // Nobody on the pipe is a clear no. A bridge dropped while it is set up
    // is not: an office that is just ending does it, and so, now and then
    // on a loaded machine, does one that goes on answering. That is asked
    // again a few times before the office is taken to be gone, so that no
    // soffice is run for an office that is there.
    Reference<css::uno::XComponentContext> tryResolve() {
        constexpr int kTries = 4;
        constexpr auto kPause = std::chrono::milliseconds(50);
        for (int attempt = 1;; ++attempt) {
            try {
                const auto resolver = css::bridge::UnoUrlResolver::create(localContext());
                return Reference<css::uno::XComponentContext>(resolver->resolve(pipeUrl()), UNO_QUERY_THROW);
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

    void reapChild() {
        int status = 0;
        if (child > 0 && exited(child, status)) child = 0;
    }

    void spawnOffice() {
        const std::filesystem::path program = options.soffice.empty() ? QUORIX_SOFFICE : options.soffice;
        std::vector<std::string> args{
            program.string(), "--accept=pipe,name=" + options.pipeName + ";urp;StarOffice.ComponentContext",
            "--norestore", "--nologo", "--nodefault"};
        if (options.headless) {
            args.push_back("--headless");
            args.push_back("--invisible");
        }
        // Only an office that this soffice became sees its own command line's
        // bootstrap variables; one that took the request over does not.
        startToken = "quorix-" + std::to_string(getpid()) + "-" + std::to_string(++startCount);
        args.push_back("-env:" + std::string(kStartTokenName) + "=" + startToken);
        if (!options.userInstallation.empty()) {
            args.push_back("-env:UserInstallation=" + uno::toUtf8(uno::fileUrl(options.userInstallation)));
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
        child = pid;
    }

    // After soffice was run: wait for the pipe. The soffice we ran either
    // becomes the office or hands the request to the running one and ends
    // with 0; ending otherwise is a failed start.
    Reference<css::uno::XComponentContext> waitForPipe() {
        const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
        for (;;) {
            int status = 0;
            if (auto answer = tryResolve(); answer.is()) {
                startedOffice = carriesOurToken(answer);
                return answer;
            }
            if (child > 0 && exited(child, status)) {
                child = 0;
                if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                    throw SpreadsheetStartError(
                        "the office ended during its start (status " + std::to_string(status) + ")",
                        SpreadsheetReason::EndedDuringStart);
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                // The operator's text gives whole seconds, at least one.
                const auto seconds = std::max<long long>(
                    1, std::chrono::duration_cast<std::chrono::seconds>(options.startTimeout).count());
                throw SpreadsheetStartError("the office did not answer on the pipe " + options.pipeName +
                                                " within " + std::to_string(options.startTimeout.count()) +
                                                " ms",
                                            SpreadsheetReason::NoAnswerAtStart, {std::to_string(seconds)});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

UnoSpreadsheetHost::UnoSpreadsheetHost(UnoOfficeOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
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
    impl_->reapChild();
}

SpreadsheetConnection UnoSpreadsheetHost::connect() {
    impl_->reapChild();
    SpreadsheetReach reach = SpreadsheetReach::Attached;
    if (!impl_->alive()) {
        impl_->remote = impl_->tryResolve();
        if (!impl_->remote.is()) {
            // A soffice of ours that outlived the last wait is still
            // starting: wait for it again rather than run another one.
            if (impl_->child <= 0) impl_->spawnOffice();
            impl_->remote = impl_->waitForPipe();
            reach = SpreadsheetReach::Started;
        }
    }
    return SpreadsheetConnection{uno::makeSpreadsheet(impl_->remote, impl_->options.hidden), reach};
}

bool UnoSpreadsheetHost::terminateOffice(std::chrono::milliseconds bound) {
    if (!impl_->startedOffice) return false;
    impl_->startedOffice = false;
    if (impl_->alive()) {
        try {
            css::frame::Desktop::create(impl_->remote)->terminate();
        } catch (const css::uno::Exception&) {
            // The connection drops while the office ends.
        }
    }
    impl_->remote.clear();
    if (impl_->child <= 0) return true;
    const pid_t group = impl_->child;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (!exited(impl_->child, status)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-group, SIGKILL);
            waitpid(impl_->child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    impl_->child = 0;
    return true;
}

}  // namespace quorix
