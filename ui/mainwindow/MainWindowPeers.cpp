/*
 * Holds the main window's collaborators and makes the default ones on first use. The data module
 * and device list are read from MainLifecycle at each call, so they follow it from start-up to
 * close; the device list and end notice fall back to static objects. Message boxes are handed out
 * through a forwarding object that looks up the boxes in force on each call, so a part that kept
 * that reference follows a later setMessageBoxes. setTranslator passes a new language to the boxes
 * and info windows already made.
 */
#include "ui/mainwindow/MainWindowPeers.h"

#include <functional>

#include "engine/settings/Translator.h"
#include "ui/mainwindow/ConnectAndInfoWindows.h"
#include "ui/mainwindow/MainLifecycle.h"
#include "ui/startup/MainWindowEngine.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {
namespace {

// The translator in force until setTranslator is called.
const tIdentityTranslator kSourceTexts;

// Each call goes to the boxes in force then.
class ForwardingMessageBoxes final : public MessageBoxes {
  public:
    explicit ForwardingMessageBoxes(std::function<MessageBoxes&()> target) : target_(std::move(target)) {}
    int MsgBox(int publicId, const std::string& blockName, const std::string& text, const std::string& suffix,
               unsigned flags) override {
        return target_().MsgBox(publicId, blockName, text, suffix, flags);
    }
    void ShowMsgDlg(const std::string& text) override { target_().ShowMsgDlg(text); }
    void AskLater(int publicId, const std::string& blockName, const std::string& text,
                  const std::string& suffix, unsigned flags, std::function<void(int)> answered) override {
        target_().AskLater(publicId, blockName, text, suffix, flags, std::move(answered));
    }

  private:
    std::function<MessageBoxes&()> target_;
};

}  // namespace

MainWindowPeers::MainWindowPeers(QWidget& window, MainLoop& loop, const Clock& clock,
                                 const MainLifecycle& lifecycle)
    : window_(window),
      loop_(loop),
      clock_(clock),
      lifecycle_(lifecycle),
      translator_(&kSourceTexts),
      forwardBoxes_(
          std::make_unique<ForwardingMessageBoxes>([this]() -> MessageBoxes& { return boxesInForce(); })) {}

MainWindowPeers::~MainWindowPeers() = default;

MainWindowEngine* MainWindowPeers::engine() const {
    StartupEngine* d = lifecycle_.engine();
    return d ? d->ForMainWindow() : nullptr;
}

DeviceListWindow& MainWindowPeers::deviceList() const {
    // One static object shared by every caller stands in while the lifecycle has no device list.
    static DeviceListWindow none;
    DeviceListWindow* big = lifecycle_.deviceList();
    return big ? *big : none;
}

RadioDialogs& MainWindowPeers::dialogs() {
    if (dialogs_) return *dialogs_;
    // Made only when no dialogs were set; since dialogs_ is checked first, a later setRadioDialogs
    // takes over from the next call.
    if (!ownDialogs_)
        ownDialogs_ =
            std::make_unique<ConnectAndInfoWindows>([this]() -> InfoWindows& { return infoWindows(); });
    return *ownDialogs_;
}

bool MainWindowPeers::dialogEdits(int device) {
    return dialogs().EditDeviceOpen() && dialogs().EditedDevice() == device;
}

MeasureEndNotice& MainWindowPeers::notice() const {
    static MeasureEndNotice none;
    return notice_ ? *notice_ : none;
}

MessageBoxes& MainWindowPeers::boxesInForce() {
    if (boxes_) return *boxes_;
    // The Qt boxes take the translator of the moment; setTranslator updates them afterwards.
    if (!ownBoxes_) ownBoxes_ = std::make_unique<QtMessageBoxes>(translator_, &window_);
    return *ownBoxes_;
}

InfoWindows& MainWindowPeers::infoWindows() {
    if (!infoWindows_) {
        // Made on first use with the current translator and placed over the main window.
        infoWindows_ = std::make_unique<InfoWindows>(loop_, clock_, *translator_);
        infoWindows_->setMainWindow(&window_);
    }
    return *infoWindows_;
}

void MainWindowPeers::setTranslator(const tTranslator& translator) {
    translator_ = &translator;
    // Only objects already made are updated; those made later read translator_ when they are
    // created.
    if (ownBoxes_) ownBoxes_->setTranslator(translator_);
    if (infoWindows_) infoWindows_->setTranslator(translator);
}

}  // namespace quorix
