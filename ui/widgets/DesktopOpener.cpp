#include "ui/widgets/DesktopOpener.h"

#include <QProcess>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {
namespace {

// xdg-open's exit status for a file that is not there; every other failure
// (no browser, no application, the application failed) leaves nothing shown.
constexpr int kOpenerFileMissing = 2;

}  // namespace

DesktopOpener::DesktopOpener(MessageBoxes* boxes, std::function<const tTranslator*()> translator,
                             QString program)
    : boxes_(boxes), translator_(std::move(translator)), program_(std::move(program)) {
    if (boxes_ == nullptr) {
        ownBoxes_ = std::make_unique<QtMessageBoxes>();
        boxes_ = ownBoxes_.get();
    }
}

DesktopOpener::~DesktopOpener() {
    // The openers still running are children: ended with this object, and
    // their verdict is no longer awaited.
    for (QProcess* p : findChildren<QProcess*>()) p->disconnect(this);
}

bool DesktopOpener::Open(const std::string& target) {
    std::error_code ec;
    if (!target.empty() && target.front() == '/' && !std::filesystem::exists(target, ec)) {
        FrmDiag().AddLog("Not opened, no such file: " + target);
        tell(target, tNotOpened::FileMissing);
        return false;
    }
    auto* opener = new QProcess(this);
    opener->setProgram(program_);
    opener->setArguments({QString::fromStdString(target)});
    // What the opener writes stays on the program's standard error; the
    // operator gets its verdict.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    ++pending_;
    // Each opener gives one verdict: it could not start, or it ended.
    const auto verdict = [this, opener, target, judged = std::make_shared<bool>(false)](
                             bool failed, tNotOpened why, const std::string& logged) {
        if (*judged) return;
        *judged = true;
        --pending_;
        opener->deleteLater();
        if (!failed) return;
        FrmDiag().AddLog("Not opened: " + target + ": " + logged);
        tell(target, why);
    };
    connect(opener, &QProcess::errorOccurred, this, [opener, verdict](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        verdict(true, tNotOpened::NoOpener, opener->program().toStdString() + " not started");
    });
    connect(opener, &QProcess::finished, this, [opener, verdict](int code, QProcess::ExitStatus status) {
        const bool failed = status != QProcess::NormalExit || code != 0;
        verdict(failed, code == kOpenerFileMissing ? tNotOpened::FileMissing : tNotOpened::NoOpener,
                opener->program().toStdString() + " ended with " + std::to_string(code));
    });
    opener->start();
    return true;
}

void DesktopOpener::tell(const std::string& target, tNotOpened why) {
    const tTranslator* translator = translator_ ? translator_() : nullptr;
    const tIdentityTranslator sourceTexts;
    boxes_->ShowMsgDlg(NotOpenedText(translator ? *translator : sourceTexts, target, why));
}

}  // namespace quorix
