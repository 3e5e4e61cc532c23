/*
 * Shows a gauge's identity (part and serial number) in the device settings dialog and writes it.
 * InitData builds an IdentityWriter for the device, and InitId then picks the layout: in service
 * mode, a device that can hold an identity gets the write panel (list or scanner input), while a
 * device without one gets manual edits that GetData stores directly. RefreshId redraws the numbers
 * and the firmware text for each report of the device. SetSerNr checks, confirms and starts a
 * write, which writeTimer_ steps until WriteEnded reports the outcome. Closing stops both timers
 * and aborts any write.
 */
#include "ui/devicedialog/sections/IdentityPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpressionValidator>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "links/ant/AntDevice.h"
#include "ui/devicedialog/SectionInfoWindow.h"
#include "ui/devicedialog/sections/IdentityRules.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_IdentityPanel.h"

namespace quorix {
namespace {

// The interval of writeTimer_: each tick makes one call to IdentityWriter::Step.
constexpr int kWriteStepMs = 50;

void Shade(QLabel* label, IdShade shade) {
    // Any shade other than Black or Red is shown grey.
    const char* colour = shade == IdShade::Black ? "black" : shade == IdShade::Red ? "red" : "grey";
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

void Tint(QLineEdit* edit, const char* colour) {
    // A null colour clears the style sheet, so the edit gets its normal background back.
    edit->setStyleSheet(colour != nullptr ? QStringLiteral("background-color: %1;").arg(QLatin1String(colour))
                                          : QString());
}

}  // namespace

IdentityPanel::IdentityPanel(TD& d, QWidget* parent)
    : QWidget(parent), d_(d), ui_(std::make_unique<Ui::IdentityPanel>()) {
    ui_->setupUi(this);
    // The form carries the dialog's name so that its texts are those of the
    // dialog's language block; the widget itself has its own.
    setObjectName(QStringLiteral("IdentityPanel"));
    // Kept so that the blink in TimerQRTimer can put the caption back after showing "...".
    spBQRCaption_ = ui_->SpBQR->text();
    // The default message box. Confirm is true only when the operator answers Yes.
    Message = [this](const std::string& text) { ShowMsgDlg(this, text); };
    Confirm = [this](const std::string& text) {
        return ShowMessageBox(std::make_unique<QMessageBox>(
                   QMessageBox::Question, QString(), QString::fromStdString(text),
                   QMessageBox::Yes | QMessageBox::No, this)) == msgbox::kIdYes;
    };
    UseInfoWindow(*this, Info, InfoDone);
    // One validator serves all three number edits; it takes only digits and also lets an empty
    // text through.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    ui_->EdtEingabeTeileNr->setValidator(digits);
    ui_->EdtEingabeSerNr->setValidator(digits);
    ui_->NEdSerNr->setValidator(digits);
    // When left, the manual edits are rewritten through NormalizedNumberText, so GetData parses
    // the text the operator sees.
    for (QLineEdit* e : {ui_->EdtEingabeTeileNr, ui_->EdtEingabeSerNr})
        connect(e, &QLineEdit::editingFinished, this,
                [e] { e->setText(QString::fromStdString(NormalizedNumberText(e->text().toStdString()))); });
    connect(ui_->NEdSerNr, &QLineEdit::editingFinished, this, [this] {
        // A text that ParseIdNumber rejects against kMaxSerNr becomes 0, shown padded to
        // kSerNrDigits.
        const auto n = ParseIdNumber(ui_->NEdSerNr->text().toStdString(), kMaxSerNr).value_or(0);
        ui_->NEdSerNr->setText(QString::fromStdString(PaddedNumber(n, kSerNrDigits)));
    });
    // The filter handles the scanner keys of EdtQR. For the others it copies a label's or edit's
    // text on a mouse release.
    for (QObject* o : std::initializer_list<QObject*>{ui_->LblTeileNr, ui_->LblSerNr, ui_->EdtEingabeTeileNr,
                                                      ui_->EdtEingabeSerNr, ui_->EdtQR, ui_->EdtSetQRTeileNr,
                                                      ui_->EdtSetQRSerNr})
        o->installEventFilter(this);
    connect(ui_->SpBQR, &QToolButton::toggled, this, [this] { SpBQRClick(); });
    connect(ui_->BtnSetSerNr, &QPushButton::clicked, this, &IdentityPanel::SetSerNr);
    writeTimer_.setInterval(kWriteStepMs);
    connect(&writeTimer_, &QTimer::timeout, this, &IdentityPanel::StepWrite);
    timerQR_.setInterval(kTimerQRMs);
    connect(&timerQR_, &QTimer::timeout, this, &IdentityPanel::TimerQRTimer);
}

IdentityPanel::~IdentityPanel() = default;

std::string IdentityPanel::translate(const std::string& source) const {
    return d_.Translator().Translate(source, "FrmEditDevice");
}

void IdentityPanel::InitData(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    device_ = ctx.Device;
    // A new writer is made on each InitData. Its callback wakes the worker at the device's list
    // index.
    writer_ = std::make_unique<IdentityWriter>(*device_, d_.DeviceClock(),
                                               [this] { d_.Workers().Wake(device_->LstDeviceIndex); });
    // Part numbers load only in service mode, and before InitId, which decides from the list's
    // item count whether the list shows.
    if (d_.Service()) LoadPartNumbers();
    InitId();
    RefreshId(ctx, ctx.DeviceIndex);
}

void IdentityPanel::InitId() {
    const bool service = d_.Service();
    const tCanId canId = device_->CanId();
    if (service) {
        ui_->NEdSerNr->setText(
            QString::fromStdString(PaddedNumber(d_.Settings.SavedSerNoAuto, kSerNrDigits)));
        ui_->CBxSerNrAutoIncrement->setChecked(d_.Settings.SerNrAutoIncrement);
    }
    // The write panel needs service mode and a device that has an identity of its own (CanId not
    // ciNone).
    const bool writePart = service && canId != ciNone;
    ui_->PnlSetId->setVisible(writePart);
    QPalette pal = ui_->PnlId->palette();
    // The service colour marks the panel whenever writing is possible. Otherwise it takes the
    // button colour.
    pal.setColor(QPalette::Window,
                 writePart ? QColor::fromRgb(kPnlIdServiceRgb) : palette().color(QPalette::Button));
    ui_->PnlId->setPalette(pal);
    if (writePart) {
        // ciOnlySerNr devices have no part number, so the list, the scanner panel and the scan
        // button stay hidden.
        const bool both = canId != ciOnlySerNr;
        ui_->CBxTeileNr->setVisible(both && ui_->CBxTeileNr->count() > 0);
        ui_->PnlIdQR->setVisible(both);
        ui_->SpBQR->setVisible(both);
        if (both) {
            // Blocked so that restoring the saved state does not fire SpBQRClick; the call below
            // runs it once either way.
            const QSignalBlocker block(ui_->SpBQR);
            ui_->SpBQR->setChecked(d_.Settings.SerNrQRSelected);
        }
        SpBQRClick();
    }
    // The manual edits exist only for devices without an identity, and they start from the numbers
    // the device holds now.
    const bool manual = canId == ciNone;
    ui_->EdtEingabeTeileNr->setVisible(manual);
    ui_->EdtEingabeSerNr->setVisible(manual);
    if (manual) {
        ui_->EdtEingabeTeileNr->setText(QString::number(device_->IdTeileNr.load()));
        ui_->EdtEingabeSerNr->setText(QString::number(device_->IdSerienNr.load()));
    }
}

void IdentityPanel::RefreshId(EditDeviceContext& /*ctx*/, int device) {
    show();
    // Reports for other devices of the list are ignored. The widget is shown first either way.
    if (device_ == nullptr || device != device_->LstDeviceIndex) return;
    const bool readed = device_->IdReaded.load();
    const bool manualAllowed = device_->CanId() == ciNone;
    const IdNumberView teile = IdNumberText(device_->IdTeileNr.load(), kTeileNrDigits, readed);
    ui_->LblTeileNr->setText(QString::fromStdString(teile.Text));
    Shade(ui_->LblTeileNr, teile.Shade);
    // The manual edit appears only for a device without an identity and only where IdNumberText
    // allows editing that number.
    ui_->EdtEingabeTeileNr->setVisible(manualAllowed && teile.ManualEdit);
    const IdNumberView ser = IdNumberText(device_->IdSerienNr.load(), kSerNrDigits, readed);
    ui_->LblSerNr->setText(QString::fromStdString(ser.Text));
    Shade(ui_->LblSerNr, ser.Shade);
    ui_->EdtEingabeSerNr->setVisible(manualAllowed && ser.ManualEdit);
    if (writer_ && writer_->DoAutoIncrAntSerNr) {
        // The flag is cleared first, so one write counts the number on at most once, however often
        // RefreshId runs.
        writer_->DoAutoIncrAntSerNr = false;
        // Only a write the gauge confirmed, with the identity it reports
        // back, counts the serial number on: an unconfirmed one is written
        // again with the same number.
        if (ui_->CBxSerNrAutoIncrement->isChecked() && writer_->ReadBackMatches()) {
            const std::uint32_t next =
                NextSerialNumber(device_->NewIdSerienNr, device_->IdSerienNr.load(), true);
            device_->NewIdSerienNr = next;
            ui_->NEdSerNr->setText(QString::fromStdString(PaddedNumber(next, kSerNrDigits)));
        }
    }
    // The text stays empty for a device without version support or without a firmware text, and
    // then both labels are hidden.
    versionText_.clear();
    // Language block: FrmEditDevice
    if (device_->CanVersion() && !device_->sFirmware.empty())
        versionText_ = translate("~Version") + " " + device_->sFirmware;
    ui_->LblVersion->setText(QString::fromStdString(versionText_));
    ui_->LblVersionService->setText(QString::fromStdString(versionText_));
    UpdateVersionLabels();
    update();
}

void IdentityPanel::UpdateVersionLabels() {
    // At most one of the two version labels shows the text: the service one while the
    // auto-increment box is on screen.
    const bool autoIncShown = ui_->PnlSetId->isVisibleTo(this) && !ui_->CBxSerNrAutoIncrement->isHidden();
    ui_->LblVersion->setVisible(!versionText_.empty() && !autoIncShown);
    ui_->LblVersionService->setVisible(!versionText_.empty() && autoIncShown);
}

void IdentityPanel::LoadPartNumbers() {
    const std::string type = device_->DeviceType.Get();
    const auto lines = LoadPartNumberList(d_.ProgramFolder(), type);
    ui_->CBxTeileNr->clear();
    // With no list for the type, the box is hidden and writing is disabled.
    if (!lines) {
        ui_->CBxTeileNr->hide();
        ui_->BtnSetSerNr->setEnabled(false);
        return;
    }
    // From here on, Closing saves the selected index for this type.
    savePartNumberIdx_ = true;
    for (const std::string& line : *lines) ui_->CBxTeileNr->addItem(QString::fromStdString(line));
    const int saved = d_.ReadPartNumberIdx(type);
    // PartNumberIndex fits the saved index to the number of list items.
    ui_->CBxTeileNr->setCurrentIndex(PartNumberIndex(saved, ui_->CBxTeileNr->count()));
    ui_->CBxTeileNr->setVisible(device_->CanId() != ciOnlySerNr);
    const bool selected = ui_->CBxTeileNr->currentIndex() >= 0;
    // Writing also needs an item selected and, for an ANT gauge, a live connection.
    ui_->BtnSetSerNr->setEnabled(selected && (device_->AntDevice_ == nullptr || AntConnected()));
}

bool IdentityPanel::AntConnected() const {
    // Connected means the ANT device exists, the device is open and its ANT link reports a
    // connection.
    return device_->AntDevice_ != nullptr && device_->IsOpen.load() &&
           device_->AntDevice_->IsConnected.load();
}

void IdentityPanel::DeviceTypeChanged(EditDeviceContext& ctx) {
    if (device_ == nullptr) return;
    if (d_.Service()) {
        LoadPartNumbers();
        // Outside initialisation the scan choice is saved before InitId reads it back from the
        // settings, so the operator's choice survives a type change.
        if (!ctx.Init) d_.Settings.SerNrQRSelected = ui_->SpBQR->isChecked();
    }
    InitId();
}

void IdentityPanel::ConnectionChanged(EditDeviceContext& /*ctx*/) {
    // Only ANT devices are handled. A running write keeps the button as SetSerNr left it,
    // disabled.
    if (device_ == nullptr || device_->AntDevice_ == nullptr || (writer_ && writer_->Running())) return;
    if (!AntConnected()) {
        ui_->BtnSetSerNr->setEnabled(false);
        return;
    }
    if (device_->CanId() == ciBoth && d_.Service()) {
        const bool was = ui_->BtnSetSerNr->isEnabled();
        const bool enable = ui_->CBxTeileNr->currentIndex() >= 0;
        ui_->BtnSetSerNr->setEnabled(enable);
        // When the button has just become enabled and scanning is on, focus moves to the scanner
        // edit, ready for the next scan.
        if (enable && !was && ui_->PnlIdQR->isVisibleTo(this)) ui_->EdtQR->setFocus();
    }
}

void IdentityPanel::GetData(EditDeviceContext& ctx) {
    if (device_ == nullptr) return;
    // The program's settings only from OK: Cancel could not take them back.
    if (d_.Service()) {
        if (!ctx.Committing) return;
        d_.Settings.SavedSerNoAuto =
            ParseIdNumber(ui_->NEdSerNr->text().toStdString(), kMaxSerNr).value_or(0);
        d_.Settings.SerNrAutoIncrement = ui_->CBxSerNrAutoIncrement->isChecked();
        d_.Settings.SerNrQRSelected = ui_->SpBQR->isChecked();
    } else if (device_->CanId() == ciNone) {
        device_->IdTeileNr =
            ParseIdNumber(ui_->EdtEingabeTeileNr->text().toStdString(), 0xFFFFFFFFu).value_or(0);
        device_->IdSerienNr =
            ParseIdNumber(ui_->EdtEingabeSerNr->text().toStdString(), 0xFFFFFFFFu).value_or(0);
    }
}

void IdentityPanel::Closing(EditDeviceContext& /*ctx*/, bool /*accepted*/) {
    timerQR_.stop();
    writeTimer_.stop();
    // Both timers stop before the writer is aborted, so neither StepWrite nor TimerQRTimer runs
    // afterwards.
    if (writer_) writer_->Abort();
    if (InfoDone) InfoDone();
    // The part number choice is saved on Cancel as well as on OK, and the result of the write is
    // ignored.
    if (savePartNumberIdx_ && device_ != nullptr && ui_->CBxTeileNr->currentIndex() >= 0) {
        (void)d_.WritePartNumberIdx(device_->DeviceType.Get(), ui_->CBxTeileNr->currentIndex());
    }
}

// ---- Scan mode -------------------------------------------------------------

void IdentityPanel::SpBQRClick() {
    if (!d_.Service()) return;
    // Scanning needs the button both shown and checked.
    const bool scan = !ui_->SpBQR->isHidden() && ui_->SpBQR->isChecked();
    ui_->PnlIdQR->setVisible(scan);
    if (scan)
        timerQR_.start();
    else
        timerQR_.stop();
    ui_->SpBQR->setText(spBQRCaption_);
    ui_->PnlIdManual->setVisible(!scan);
    ui_->CBxSerNrAutoIncrement->setVisible(!scan);
    UpdateVersionLabels();
    if (scan && ui_->PnlSetId->isVisibleTo(this)) ui_->EdtQR->setFocus();
}

void IdentityPanel::TimerQRTimer() {
    // There are six ticks to a blink: the caption reads its own text on ticks 0 to 3 and "..." on
    // ticks 4 and 5.
    qrTimerCall_ = (qrTimerCall_ + 1) % 6;
    if (qrTimerCall_ == 0) ui_->SpBQR->setText(spBQRCaption_);
    if (qrTimerCall_ == 4) ui_->SpBQR->setText(QStringLiteral("..."));
    // Input that has been still for longer than kQRClearMs since the last key release is cleared,
    // together with the tints.
    if (qrControl_ && d_.DeviceClock().nowMs() - qrStartTick_ > kQRClearMs) {
        ui_->EdtQR->clear();
        Tint(ui_->EdtSetQRTeileNr, nullptr);
        Tint(ui_->EdtSetQRSerNr, nullptr);
        qrControl_ = false;
    }
}

void IdentityPanel::Scanned() {
    const ScanResult r = ParseScan(ui_->EdtQR->text().toStdString());
    ui_->EdtQR->clear();
    // A scan without a slash is dropped. A valid scan is written at once when the write button is
    // enabled.
    if (!r.HasSlash) return;
    ui_->EdtSetQRTeileNr->setText(QString::fromStdString(r.TeileNrText));
    ui_->EdtSetQRSerNr->setText(QString::fromStdString(r.SerNrText));
    Tint(ui_->EdtSetQRTeileNr, "yellow");
    Tint(ui_->EdtSetQRSerNr, "yellow");
    if (ui_->BtnSetSerNr->isEnabled()) SetSerNr();
}

bool IdentityPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->EdtQR) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The scanner's Enter ends a code; it must not close the dialog.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
        }
        if (event->type() == QEvent::KeyRelease) {
            // Each key release restarts the clear timeout of TimerQRTimer.
            qrStartTick_ = d_.DeviceClock().nowMs();
            qrControl_ = true;
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Scanned();
                return true;
            }
        }
        return false;
    }
    // For the other watched objects, a click on a scanned field gives focus back to the scanner
    // edit, and a click on a label or edit copies its text. The event still goes on.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui_->EdtSetQRTeileNr || watched == ui_->EdtSetQRSerNr) {
            if (ui_->EdtQR->isVisible()) ui_->EdtQR->setFocus();
        } else if (auto* label = qobject_cast<QLabel*>(watched)) {
            QApplication::clipboard()->setText(label->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            QApplication::clipboard()->setText(edit->text());
        }
    }
    return false;
}

// ---- Writing ---------------------------------------------------------------

void IdentityPanel::SetSerNr() {
    // Ignored while a write runs, so two writes never overlap.
    if (device_ == nullptr || !writer_ || writer_->Running()) return;
    const tCanId canId = device_->CanId();
    std::optional<std::uint32_t> teile, ser;
    // The numbers come from whichever panel is visible: the scanned fields, or else the list and
    // the serial number edit.
    const bool scan = ui_->PnlIdQR->isVisibleTo(this);
    if (scan) {
        teile = ParseIdNumber(ui_->EdtSetQRTeileNr->text().toStdString(), kMaxTeileNr);
        ser = ParseIdNumber(ui_->EdtSetQRSerNr->text().toStdString(), kMaxSerNr);
        ui_->EdtQR->setFocus();
    } else {
        teile = ParseIdNumber(ui_->CBxTeileNr->currentText().trimmed().toStdString(), kMaxTeileNr);
        ser = ParseIdNumber(ui_->NEdSerNr->text().toStdString(), kMaxSerNr);
    }
    // Numbers from a list, an edit or a scanner are checked and confirmed
    // before the gauge is written: a wrong identity cannot be taken back.
    const std::string error = CheckIdentity(canId, teile, ser);
    if (!error.empty()) {
        Message(translate(error));
        return;
    }
    // Language block: FrmEditDevice
    std::string question = translate("~Identität in das Messgerät schreiben?") + "\n";
    // The part number appears in the question only for ciBoth devices.
    if (canId == ciBoth)
        question += translate("~Teilenummer") + ": " + PaddedNumber(*teile, kTeileNrDigits) + "\n";
    question += translate("~Seriennummer") + ": " + PaddedNumber(*ser, kSerNrDigits);
    if (!Confirm(question)) return;
    Info(translate("~Bitte warten."));
    ui_->BtnSetSerNr->setEnabled(false);
    // Devices that hold only a serial number are written with part number 0.
    writer_->Start(canId, canId == ciBoth ? *teile : 0, *ser);
    writeTimer_.start();
}

void IdentityPanel::StepWrite() {
    // A true Step means the write goes on. On false the timer stops and the outcome is reported
    // once.
    if (!writer_ || writer_->Step()) return;
    writeTimer_.stop();
    WriteEnded();
}

void IdentityPanel::WriteEnded() {
    InfoDone();
    ui_->BtnSetSerNr->setEnabled(true);
    const IdWriteOutcome outcome = writer_->Outcome();
    // A written identity needs no message. Any count-on of the number happens in RefreshId when
    // the device reports back.
    if (outcome == IdWriteOutcome::Written) return;
    // The serial number field keeps the number that was to be written.
    ui_->NEdSerNr->setText(QString::fromStdString(PaddedNumber(device_->NewIdSerienNr, kSerNrDigits)));
    // Language block: FrmEditDevice
    if (outcome == IdWriteOutcome::NotConfirmed) {
        Message(translate("~Das Messgerät meldet andere Nummern als geschrieben."));
        return;
    }
    // A timeout text, plus a note when only the part number got through, followed by the long
    // device-off text.
    std::string text = translate("~Timeout") + "\n\r\n\r";
    if (outcome == IdWriteOutcome::HalfWritten)
        text += translate("~Die Teilenummer wurde geschrieben, die Seriennummer nicht.") + "\n\r\n\r";
    text += d_.Texts.StrErrGeraetOffLong;
    Message(text);
}

}  // namespace quorix
