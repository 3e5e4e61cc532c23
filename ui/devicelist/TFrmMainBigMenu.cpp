// The device list window's menus: the program, the devices, the station
// files.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/datamodule/TD.h"
#include "engine/dispatch/ValueDispatch.h"
#include "foundation/AutostartLinks.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "platform/serial/ComPortMap.h"
#include "ui/devicelist/FlagGuard.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {

namespace {

// Adds an item with the given text and gives it an ASCII object name. The name stays the same when
// the text is translated or replaced, so code can still find the item by it.
QAction* item(QMenu* menu, const char* name, const QString& text) {
    auto* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace

// Builds the window's menu bar and fills its four menus. Items kept in members are the ones whose
// state changes later: EnabMenuItems, enableSelectionItems, SetSchrittZurueckEnabled and
// SetDiagnoseMenuVisible enable, check or show them. The other items are only connected here.
void TFrmMainBig::createMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The window must already have a layout. The layout places the bar above the rows and outside
    // the scroll box.
    layout()->setMenuBar(bar);
    // Language block: FrmMainBig
    QMenu* programm = bar->addMenu(QStringLiteral("~&Programm"));
    programm->setObjectName(QStringLiteral("MItProgramm"));
    connect(item(programm, "MItFensterSchliessen", QStringLiteral("~&Fenster schliessen")),
            &QAction::triggered, this, [this] { closeByOperator(); });
    connect(item(programm, "MItBeenden", QStringLiteral("~&Beenden")), &QAction::triggered, this, [] {
        // The program ends as the main window ends it. Its close frees this
        // window with its menu and other top-level windows: it runs once the
        // menu's signal is done, and nothing here walks the windows after it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FrmQuorixMain")) {
                QMetaObject::invokeMethod(top, &QWidget::close, Qt::QueuedConnection);
                // Only the first window named FrmQuorixMain is asked to close. When no such window
                // exists, the item does nothing.
                return;
            }
    });

    QMenu* geraete = bar->addMenu(QStringLiteral("~&Messgeräte"));
    geraete->setObjectName(QStringLiteral("MItMessgeraete"));
    MItSchrittZurueck = item(geraete, "MItSchrittZurueck", QStringLiteral("~Schritt zurück"));
    // Off until SetSchrittZurueckEnabled turns it on. Without the data module, a click does
    // nothing.
    MItSchrittZurueck->setEnabled(false);
    connect(MItSchrittZurueck, &QAction::triggered, this, [] {
        if (DExists()) D().DelLastExcelMw();
    });
    connect(item(geraete, "MItResetZyklus", QStringLiteral("~Reset &Messzyklus")), &QAction::triggered, this,
            [this] {
                if (!DExists()) return;
                // Every device's cycle is reset. Then the rows of valid devices are redrawn so
                // they show the reset.
                ResetAllCycles(D().LstDevices, "Anwahl");
                refreshValidRows();
            });
    connect(item(geraete, "MItVoriger", QStringLiteral("~&Voriger")), &QAction::triggered, this,
            [this] { MItVorigerClick(); });
    connect(item(geraete, "MItNaechster", QStringLiteral("~&Nächster")), &QAction::triggered, this,
            [this] { MItNaechsterClick(); });
    MItEditieren = item(geraete, "MItEditieren", QStringLiteral("~&Editieren"));
    connect(MItEditieren, &QAction::triggered, this, [this] { EditDeviceClick(); });
    connect(item(geraete, "MItAnforderung", QStringLiteral("~&Wert anfordern")), &QAction::triggered, this,
            [this] { MItAnforderungClick(); });
    // Each of the four kinds goes to AddRadioDevice. The super-user check and the dialog pause
    // happen there.
    QMenu* hinzu = geraete->addMenu(QStringLiteral("~&Funk-Gerät hinzufügen"));
    hinzu->setObjectName(QStringLiteral("MItFunkHinzu"));
    MItAddAnt = item(hinzu, "MItAddAnt", QStringLiteral("Tarvoplug"));
    connect(MItAddAnt, &QAction::triggered, this, [this] { AddRadioDevice(itANT_); });
    MItAddBlueDat = item(hinzu, "MItAddBlueDat", QStringLiteral("Wexelplug"));
    connect(MItAddBlueDat, &QAction::triggered, this, [this] { AddRadioDevice(itBlueDat); });
    MItAddFM2 = item(hinzu, "MItAddFM2", QStringLiteral("FM2"));
    connect(MItAddFM2, &QAction::triggered, this, [this] { AddRadioDevice(itFM2); });
    MItAddBThCom = item(hinzu, "MItAddBThCom", QStringLiteral("~Funk-Modem (COM)"));
    connect(MItAddBThCom, &QAction::triggered, this, [this] { AddRadioDevice(itBThCom); });
    MItFunkLoeschen = item(geraete, "MItFunkLoeschen", QStringLiteral("~Funk-Gerät &löschen"));
    connect(MItFunkLoeschen, &QAction::triggered, this, [this] { MItFunkLoeschenClick(false); });
    MItAlleFunkLoeschen = item(geraete, "MItAlleFunkLoeschen", QStringLiteral("~Alle Funk-Geräte löschen"));
    connect(MItAlleFunkLoeschen, &QAction::triggered, this, [this] { MItFunkLoeschenClick(true); });
    connect(item(geraete, "MItAktualisieren", QStringLiteral("~&Aktualisieren")), &QAction::triggered, this,
            [this] { BtnRefreshClick(); });
    MItAutoRefresh = item(geraete, "MItAutoRefresh", QStringLiteral("~Automatisch aktualisieren"));
    MItAutoRefresh->setCheckable(true);
    // toggled also fires on setChecked. EnabMenuItems' setChecked(AutoRefresh) therefore writes
    // the same value back, and when the value changes to on it also asks the watch for an early
    // scan.
    connect(MItAutoRefresh, &QAction::toggled, this, [this](bool on) {
        if (DExists()) D().Settings.AutoRefresh = on;
        // The hardware may have changed while nothing looked.
        if (on) TimerSrchDevices.scanSoon();
    });

    QMenu* einstellungen = bar->addMenu(QStringLiteral("~&Einstellungen"));
    einstellungen->setObjectName(QStringLiteral("MItEinstellungen"));
    createSettingsMenu(einstellungen);

    QMenu* hilfe = bar->addMenu(QStringLiteral("?"));
    hilfe->setObjectName(QStringLiteral("MItHilfe"));
    connect(item(hilfe, "MItInfo", QStringLiteral("~&Info")), &QAction::triggered, this, [this] {
        if (!DExists()) return;
        ShowFrmInfo(this, false, D().Translator(), D().ExeVersionStr, D().DeviceClock());
    });
    connect(item(hilfe, "MItWebzugang", QStringLiteral("~&Webzugang Zorv")), &QAction::triggered, this,
            [this] { openUrl(QUrl(QString::fromLatin1(kWebAddress))); });
    // Hidden until SetDiagnoseMenuVisible(true). Without a diagnostic window a click does nothing.
    MItDiagnose = item(hilfe, "MItDiagnose", QStringLiteral("Diagnose"));
    MItDiagnose->setVisible(false);
    connect(MItDiagnose, &QAction::triggered, this, [this] {
        if (!diagWindow_) return;
        diagWindow_->show();
        diagWindow_->raise();
    });
    // The item's text is the name of the file it opens. MItSpracheClick switches it between
    // liesmich.txt and readme.txt.
    MItLiesmich = item(hilfe, "MItLiesmich", QStringLiteral("Liesmich.txt"));
    connect(MItLiesmich, &QAction::triggered, this, [this] { MItLiesmichClick(); });
}

// Adds the settings items. Those that only a super user may use are collected in
// lockedSettingsItems_ for EnabMenuItems.
void TFrmMainBig::createSettingsMenu(QMenu* einstellungen) {
    // Language block: FrmMainBig
    MItPasswort = item(einstellungen, "MItPasswort", QStringLiteral("~&Passwortschutz"));
    connect(MItPasswort, &QAction::triggered, this, [this] { MItPasswortClick(); });
    connect(item(einstellungen, "MItLaden", QStringLiteral("~&Laden")), &QAction::triggered, this,
            [this] { MItLadenClick(); });
    MItSpeichern = item(einstellungen, "MItSpeichern", QStringLiteral("~&Speichern"));
    connect(MItSpeichern, &QAction::triggered, this, [this] {
        // Never from a half-built set: the links not yet made would be
        // written as none.
        rebuild_.request(DeviceSetRebuild::Work::Save, [] {
            // Runs when the rebuild guard lets the Save work through. The data module is checked
            // again at that point, because it may be gone by then.
            if (DExists()) D().SaveQzcToIni(false);
        });
    });
    MItSpeichernAls = item(einstellungen, "MItSpeichernAls", QStringLiteral("~Speichern &als"));
    connect(MItSpeichernAls, &QAction::triggered, this, [this] { MItSpeichernAlsClick(); });
    QAction* messplatz = item(einstellungen, "MItMessplatz", QStringLiteral("~&Messplatz Nr."));
    connect(messplatz, &QAction::triggered, this, [this] { MItMessplatzClick(); });
    // A dialog pumps events while it is open: the watch waits for its end.
    const auto plain = [this](const std::function<bool()>& show) {
        if (!show || !DExists()) return false;
        const FlagGuard noWatch(DoSrchDevices, false);
        return show();
    };
    QAction* funk = item(einstellungen, "MItFunk", QStringLiteral("~&Funk"));
    connect(funk, &QAction::triggered, this, [this, plain] { plain(dialogs_.ShowEditRF); });
    QAction* com = item(einstellungen, "MItCom", QStringLiteral("~&Com"));
    connect(com, &QAction::triggered, this, [this] { MItComClick(); });
    QAction* excel = item(einstellungen, "MItExcel", QStringLiteral("~&Excel"));
    connect(excel, &QAction::triggered, this, [this, plain] {
        // The rows are redrawn only when the dialog reports a change.
        if (plain(dialogs_.ShowEditExcel)) refreshValidRows();
    });
    QAction* keyCode = item(einstellungen, "MItTastaturcode", QStringLiteral("~&Tastaturcode"));
    connect(keyCode, &QAction::triggered, this, [this, plain] { plain(dialogs_.ShowEditKeyCode); });
    QAction* zusatz = item(einstellungen, "MItZusatzdaten", QStringLiteral("~&Zusatzdaten"));
    connect(zusatz, &QAction::triggered, this, [this, plain] { plain(dialogs_.ShowEditZusatzdaten); });
    MItBox = item(einstellungen, "MItBox", QStringLiteral("~&Virtuelle Interfacebox"));
    MItBox->setCheckable(true);
    // The check mark is the boxes' state, not the click's.
    connect(MItBox, &QAction::triggered, this, [this] { MItBoxClick(); });
    QMenu* autostart = einstellungen->addMenu(QStringLiteral("~&Autostart"));
    autostart->setObjectName(QStringLiteral("MItAutostartMenu"));
    // The submenu's own action carries the overall autostart check. It is on when either Minimiert
    // or Desktop is checked.
    MItAutostart = autostart->menuAction();
    MItAutostart->setObjectName(QStringLiteral("MItAutostart"));
    MItAutostart->setCheckable(true);
    MItMinimiert = item(autostart, "MItMinimiert", QStringLiteral("~&Minimiert"));
    MItMinimiert->setCheckable(true);
    MItDesktop = item(autostart, "MItDesktop", QStringLiteral("~&Desktop"));
    MItDesktop->setCheckable(true);
    connect(MItMinimiert, &QAction::triggered, this, [this] { AutostartClick(false); });
    connect(MItDesktop, &QAction::triggered, this, [this] { AutostartClick(true); });
    // Each time the submenu opens, AutostartClick(nullopt) derives the state from the two checks
    // and writes the entries again.
    connect(autostart, &QMenu::aboutToShow, this, [this] { AutostartClick(std::nullopt); });
    QAction* sprache = item(einstellungen, "MItSprache", QStringLiteral("~&Sprache"));
    connect(sprache, &QAction::triggered, this, [this] { MItSpracheClick(); });
    MItSignalton = item(einstellungen, "MItSignalton", QStringLiteral("~Signal&ton"));
    MItSignalton->setCheckable(true);
    connect(MItSignalton, &QAction::triggered, this, [this] { MItSignaltonClick(); });

    // Passwort, Laden and Sprache are not in this list. They stay enabled whatever the lock, so a
    // locked station can still be unlocked, loaded or switched to another language.
    for (QAction* a : {MItSpeichern, MItSpeichernAls, messplatz, funk, com, excel, keyCode, zusatz, MItBox,
                       MItAutostart, MItSignalton})
        lockedSettingsItems_.push_back(a);
}

void TFrmMainBig::EnabMenuItems() {
    // Without a data module everything counts as unlocked. Example: the data module exists with
    // IsSuperUser false. Then every locked settings item, the four add items and Alle löschen go
    // off, and enableSelectionItems turns Editieren and Löschen off too.
    const bool superUser = !DExists() || D().Settings.IsSuperUser;
    for (QAction* a : lockedSettingsItems_) a->setEnabled(superUser);
    for (QAction* add : {MItAddAnt, MItAddBlueDat, MItAddFM2, MItAddBThCom}) add->setEnabled(superUser);
    MItAlleFunkLoeschen->setEnabled(superUser);
    // Here the rule is stricter: with no data module, superUser is false, so the selection items
    // stay off even though the locked items above are on.
    enableSelectionItems();
    if (DExists()) {
        MItAutoRefresh->setVisible(!D().Flags.NoSrch);
        MItAutoRefresh->setChecked(D().Settings.AutoRefresh);
        const auto& s = D().Settings;
        // The sound item is checked when either the measured-value sound or the end sound is on.
        MItSignalton->setChecked(s.SignalTonMw || s.SignalTonEnd);
        // The box item is checked when any virtual COM port is active. This overrides whatever
        // check the click left.
        MItBox->setChecked(
            std::any_of(s.VirtualComActive.begin(), s.VirtualComActive.end(), [](bool on) { return on; }));
    }
}

void TFrmMainBig::enableSelectionItems() {
    // The selected row's device: editing while unlocked, deleting also only
    // a radio, switch or Bluetooth device.
    const tPnlViewDevice* r = row(SelectedViewDevice);
    const bool valid = r && validDevice(r->LstDeviceIndex);
    const bool superUser = DExists() && D().Settings.IsSuperUser;
    MItEditieren->setEnabled(valid && superUser);
    // D() is reached only when valid and superUser are both true, and superUser requires
    // DExists(). For example, a cable device can be edited but not deleted.
    MItFunkLoeschen->setEnabled(
        valid && superUser && TD::IsDeletableRadioKind(D().LstDevices.At(r->LstDeviceIndex).InterfaceType_));
}

void TFrmMainBig::SetSchrittZurueckEnabled(bool enabled) {
    MItSchrittZurueck->setEnabled(enabled);
}

// A chooser given by setChooseFile wins. Otherwise a dialog proposes the current station file.
// Saving accepts any name and adds the QZC suffix when none is typed; opening needs an existing
// file. Cancel, or no selection, returns an empty string, which callers treat as "stop".
QString TFrmMainBig::chooseStationFile(bool save) {
    if (chooseFile_) return chooseFile_(save);
    const QString proposed = DExists() ? QString::fromStdString(D().Settings.QzcFileName) : QString();
    const QString filter = QStringLiteral("*.qzc");
    QFileDialog dialog(this, QString(), proposed, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("QZC"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// Takes the title of the window named FrmQuorixMain (the last one found, if several) or the fixed
// name. Only the file name part of the station file is appended. Example: "/data/Hall1.qzc" gives
// "<title>   (Hall1.qzc)".
void TFrmMainBig::updateCaption() {
    if (!DExists()) return;
    QString title = QStringLiteral("Quorix professional");
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FrmQuorixMain")) title = top->windowTitle();
    setWindowTitle(
        title + QStringLiteral("   (") +
        QString::fromStdString(std::filesystem::path(D().Settings.QzcFileName).filename().string()) +
        QStringLiteral(")"));
}

void TFrmMainBig::BtnRefreshClick() {
    if (!DExists()) return;
    // Leaves the admission and the steps of the rebuild to the rebuild guard.
    rebuild_.rebuild();
}

void TFrmMainBig::ShowConfigInfo() {
    if (!infoWindows_) return;
    // The notice is shown only once. Later calls during a rebuild only restart the timer and reset
    // the count.
    if (!ConfigInfoVisible) {
        // Language block: FrmMainBig
        infoWindows_->ShowInfoForm(this, 0, "FrmMainBig", "", "~Bitte warten.",
                                   translate("~Konfiguration wird aktualisiert!"), 0);
        ConfigInfoVisible = true;
    }
    TimerInfo.start();
    // Each call resets the count to 3 and marks the rebuild as unfinished. The notice therefore
    // closes no earlier than 3 ticks after the latest call.
    InfoWaitTick = 3;
    WaitForStartReady = true;
}

void TFrmMainBig::TimerInfoTimer() {
    --InfoWaitTick;
    // Example: the count goes 3→2→1→0. At 0 the notice closes only if startAfterRebuild has
    // cleared WaitForStartReady. Otherwise the count keeps falling below zero, and the notice
    // closes on the first tick after the flag clears.
    if (InfoWaitTick > 0 || WaitForStartReady) return;
    TimerInfo.stop();
    if (ConfigInfoVisible && infoWindows_) infoWindows_->RemoveInfo();
    ConfigInfoVisible = false;
}

void TFrmMainBig::startAfterRebuild() {
    TD& d = D();
    // ANT gauges take a while to connect: the notice stays longer.
    if (d.OneAntOpenSelected()) InfoWaitTick = 8;
    d.StartAllDevices(true, true);
    // Cleared only after the devices have been started. The notice can therefore not close in the
    // middle of the start.
    WaitForStartReady = false;
}

void TFrmMainBig::MItAnforderungClick() {
    tPnlViewDevice* r = row(SelectedViewDevice);
    if (!r || !validDevice(r->LstDeviceIndex)) return;
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    // Only marks the device. The request is its next action, and a stopped cycle is released.
    // Nothing is sent from here.
    dev.NextAction = daAnforder1;
    dev.CycleStopped = false;
}

// A station load and the box settings would take the box ports from under
// a connected client: refused with a message while a box is open.
bool TFrmMainBig::RefusedWhileABoxIsOpen() {
    // Uses D() without checking for it. Every caller has checked DExists() first. It returns true
    // whether or not a message could be shown.
    if (!D().OneBoxOpened()) return false;
    // Language block: FrmMainBig
    if (MessageBoxes* boxes = messageBoxes_)
        boxes->ShowMsgDlg(translate("~Virtuelle Interfacebox bereits belegt!") + "\r\n" +
                          translate("~Verbindung zuerst trennen"));
    return true;
}

void TFrmMainBig::MItLadenClick() {
    if (!DExists()) return;
    // Only an immediate admission counts. A load that would have to wait is dropped, not queued.
    const auto refused = [this] {
        return rebuild_.admit(DeviceSetRebuild::Work::Load) != DeviceSetRebuild::Admission::Now;
    };
    if (refused() || RefusedWhileABoxIsOpen()) return;
    QString file;
    {
        const FlagGuard noWatch(DoSrchDevices, false);
        file = chooseStationFile(false);
    }
    // A rebuild may have begun while the file was chosen.
    if (file.isEmpty() || refused() || !DExists()) return;
    TD& d = D();
    // The radio links selected to be open stay so across the load: the
    // button goes off while the set is rebuilt and shows the selection again
    // once the devices start (the next watch rebuild reads the button).
    const bool rfOpenSelected = radioButtonOn();
    // Stored before the rebuild, so the selection is in the data module while the button is
    // switched off in beforeClear.
    d.RfOpenSelected = rfOpenSelected;
    // The watch stays paused for the rest of this function, the rebuild call included.
    const FlagGuard noWatch(DoSrchDevices, false);
    DeviceSetRebuild::Parts parts;
    // The steps capture the data module by reference and the file name by value. The chosen name
    // is written into the settings only when beforeBuild runs.
    parts.beforeClear = [this, &d] {
        setRadioButton(false);
        d.StopAllDevices(true);
    };
    parts.beforeBuild = [&d, name = file.toStdString()] {
        d.Settings.QzcFileName = name;
        d.TmpSaved = false;
    };
    parts.beforeStart = [this, &d, rfOpenSelected] {
        d.ActivateZorvHookTasten();
        // The new station's file name is written to the program INI before the devices start. The
        // radio button is then restored to the selection saved above.
        d.SaveToIni();
        setRadioButton(rfOpenSelected);
        d.RfOpenSelected = rfOpenSelected;
    };
    parts.afterStart = [this] { updateCaption(); };
    rebuild_.rebuild(std::move(parts));
}

void TFrmMainBig::AddRadioDevice(tInterfaceType_ kind) {
    if (!DExists() || !D().Settings.IsSuperUser) return;
    TD& d = D();
    const FlagGuard noWatch(DoSrchDevices, false);
    bool made = false;
    // Any other kind leaves made false. It is logged like a failed creation.
    switch (kind) {
        case itANT_:
            made = d.CreateNewAntDevice();
            break;
        case itBlueDat:
            made = d.CreateNewBlueDatDevice();
            break;
        case itFM2:
            made = d.CreateNewFM2Device();
            break;
        case itBThCom:
            made = d.CreateNewBThComDevice();
            break;
        default:
            break;
    }
    if (!made) {
        FrmDiag().AddLog("New radio device not made: " + d.LastCreateError);
        // The operator is told why nothing was added (the receiver is
        // missing, every channel is taken), in the language of the program.
        if (MessageBoxes* boxes = messageBoxes_; boxes && !d.LastCreateError.empty())
            boxes->ShowMsgDlg(d.LastCreateError);
        return;
    }
    // The new device is taken to be the last in the list. Example: with 5 devices before the call,
    // the new one is number 4. Its row is found by that number and selected by the row's place.
    const int added = d.LstDevices.Count() - 1;
    ActualizeViewDevices();
    // Selected by its number: the rows follow ViewPos, the new one need not
    // be last.
    for (const auto& r : rows_)
        if (r->LstDeviceIndex == added) PnlViewSelect(r->LstIndex);
    // Opens the settings dialog of the row just selected, so the new device can be set up at once.
    EditDeviceClick();
}

void TFrmMainBig::MItPasswortClick() {
    if (!DExists() || !dialogs_.ShowPW) return;
    // The dialog checks the entry against the stored hash and stores the new
    // state; a cancel or a wrong word changes nothing.
    bool changed = false;
    {
        const FlagGuard noWatch(DoSrchDevices, false);
        changed = dialogs_.ShowPW();
    }
    // Only a change of the lock state needs the items enabled again.
    if (changed) EnabMenuItems();
}

void TFrmMainBig::MItSpeichernAlsClick() {
    if (!DExists()) return;
    // Any admission except Refused lets the file be chosen. The write itself then waits for the
    // guard through request, like the plain save.
    if (rebuild_.admit(DeviceSetRebuild::Work::Save) == DeviceSetRebuild::Admission::Refused) return;
    const QString file = chooseStationFile(true);
    if (file.isEmpty()) return;
    rebuild_.request(DeviceSetRebuild::Work::Save, [this, name = file.toStdString()] {
        if (!DExists()) return;
        TD& d = D();
        // Another station's file is replaced, not merged into: its sections
        // of cables and radio devices this set has not would come back with
        // the next such cable.
        const bool other = name != d.Settings.QzcFileName;
        d.Settings.QzcFileName = name;
        // The second argument tells SaveQzcToIni that the target belongs to another station.
        d.SaveQzcToIni(false, other);
        d.SaveToIni();
        updateCaption();
    });
}

std::string TFrmMainBig::translate(const std::string& source) const {
    // Looks the text up in the FrmMainBig block. Without a data module the source text is returned
    // unchanged.
    return DExists() ? D().Translator().Translate(source, "FrmMainBig") : source;
}

void TFrmMainBig::refreshValidRows() {
    // Rows whose device number is not in the set are skipped, not cleared.
    for (const auto& r : rows_)
        if (validDevice(r->LstDeviceIndex)) RefreshViewDevice(r->LstIndex);
}

bool TFrmMainBig::DExistsRfOpenSelected() {
    return DExists() && D().RfOpenSelected;
}

void TFrmMainBig::setRadioButton(bool on) {
    // Without the main window's setter, only the data module's selection changes. No button is
    // switched.
    if (setRadioButton_)
        setRadioButton_(on);
    else if (DExists())
        D().RfOpenSelected = on;
}

bool TFrmMainBig::openUrl(const QUrl& url) {
    // Returns whether the opener reports success. The result is not shown to the operator.
    if (openUrl_) return openUrl_(url);
    return QDesktopServices::openUrl(url);
}

void TFrmMainBig::MItFunkLoeschenClick(bool all) {
    if (!DExists() || !D().Settings.IsSuperUser) return;
    // A delete names its device by the number it has now: not while the set
    // is rebuilt (another delete's included).
    if (rebuild_.admit(DeviceSetRebuild::Work::Delete) != DeviceSetRebuild::Admission::Now) return;
    TD& d = D();
    QAction* menuItem = all ? MItAlleFunkLoeschen : MItFunkLoeschen;
    const tPnlViewDevice* r = row(SelectedViewDevice);
    const int selected = r ? r->LstDeviceIndex : -1;
    // A single delete needs a selected valid device of a deletable radio kind. Deleting all needs
    // no selection.
    if (!all &&
        (!validDevice(selected) || !TD::IsDeletableRadioKind(d.LstDevices.At(selected).InterfaceType_)))
        return;
    // The item stays off while the question is open, so it cannot be clicked twice. On Yes,
    // EnabMenuItems at the end decides its state again.
    menuItem->setEnabled(false);
    const FlagGuard noWatch(DoSrchDevices, false);
    int answer = msgbox::kIdNo;
    {
        // The question holds the device: a suspend meanwhile closes it (No).
        const auto held = rebuild_.hold();
        // Language block: FrmMainBig
        if (messageBoxes_)
            answer = messageBoxes_->MsgBox(0, "FrmMainBig", "~Löschen?", "",
                                           msgbox::kYesNo | msgbox::kIconQuestion);
    }
    // The data module may have gone while the question was open. In that case nothing is deleted.
    if (answer != msgbox::kIdYes || !DExists()) {
        menuItem->setEnabled(true);
        return;
    }
    DeviceSetRebuild::Parts parts;
    parts.beforeClear = [&d, all, selected] {
        // Every worker stops before numbers change (RfDelete joins them too).
        d.StopAllDevices(true);
        if (all) {
            // Runs from the end. Deleting a higher number leaves the lower numbers in place.
            // Example: devices 2 and 4 are deletable. Deleting 4 first keeps 2 at 2. Going upward,
            // deleting 2 would move 4 to 3.
            for (int i = d.LstDevices.Count() - 1; i >= 0; --i)
                if (TD::IsDeletableRadioKind(d.LstDevices.At(i).InterfaceType_)) d.RfDelete(i);
        } else {
            d.RfDelete(selected);
        }
    };
    // The rows are built again from the new numbering once the remaining devices have started.
    parts.afterStart = [this] { ActualizeViewDevices(); };
    rebuild_.rebuild(std::move(parts));
    EnabMenuItems();
}

// Takes the program file without folder or extension. Example: "/opt/app/Station.bin" gives
// "Station". Autostart entries are named after this.
std::string TFrmMainBig::exeBaseName() const {
    const std::string file =
        programFile_.empty() ? QCoreApplication::applicationFilePath().toStdString() : programFile_;
    return std::filesystem::path(file).stem().string();
}

void TFrmMainBig::AutostartClick(std::optional<bool> desktop) {
    if (desktop) {
        // Minimiert and Desktop exclude each other. Checking one clears the other, and unchecking
        // one leaves both off.
        QAction* clicked = *desktop ? MItDesktop : MItMinimiert;
        QAction* other = *desktop ? MItMinimiert : MItDesktop;
        // The click has toggled the item already (it is checkable).
        if (clicked->isChecked()) other->setChecked(false);
    }
    const bool on = MItMinimiert->isChecked() || MItDesktop->isChecked();
    MItAutostart->setChecked(on);
    const std::string base = exeBaseName();
    const std::string program =
        programFile_.empty() ? QCoreApplication::applicationFilePath().toStdString() : programFile_;
    bool written = true;
    // Exactly one of the two entries is kept. Example, with base "Station" and Minimiert checked:
    // "Station Init" goes and "Station" is written with "AT". With both unchecked, "Station" goes
    // and "Station Init" is written with "I".
    if (on) {
        DeleteAutostartLink(base + " Init");
        written = CreateAutostartLink(program, base, MItMinimiert->isChecked() ? "AT" : "A");
    } else {
        DeleteAutostartLink(base);
        written = CreateAutostartLink(program, base + " Init", "I");
    }
    // A failed write is only logged. The checks keep showing the state that was chosen.
    if (!written) FrmDiag().AddLog("Autostart entry for " + base + " not written");
}

void TFrmMainBig::readAutostart() {
    // Entries of the standard edition go: the two would start each other's
    // program at login.
    DeleteAutostartLink("QuorixStd Init");
    DeleteAutostartLink("QuorixStd");
    const std::string base = exeBaseName();
    std::string args;
    // With no "<base>" entry, the checks stay as they are.
    if (!AutostartLinkExists(base, args)) return;
    MItAutostart->setChecked(true);
    DeleteAutostartLink(base + " Init");
    // "AT" means the Minimiert check. Any other argument, "A" included, means the Desktop check.
    MItMinimiert->setChecked(args == "AT");
    MItDesktop->setChecked(args != "AT");
}

void TFrmMainBig::MItSpracheClick() {
    if (!multiLang_) return;
    {
        const FlagGuard noWatch(DoSrchDevices, false);
        // On cancel the guard ends with the return. Nothing is translated.
        if (multiLang_->exec() != QDialog::Accepted) return;
    }
    if (DExists()) D().Translate();
    // The comparison is on the upper-cased name, so "Deutsch" and "DEUTSCH" both pick
    // liesmich.txt.
    const QString name = QString::fromStdString(multiLang_->LngName()).toUpper();
    MItLiesmich->setText(name == QLatin1String("DEUTSCH") ? QStringLiteral("liesmich.txt")
                                                          : QStringLiteral("readme.txt"));
    // The main window redraws what is not a widget text of its own.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TFrmQuorixMain*>(top)) main->Translate();
    refreshValidRows();
}

void TFrmMainBig::MItLiesmichClick() {
    // The item's caption is the file name ("&" only marks its key).
    const std::string name = MItLiesmich->text().remove(QLatin1Char('&')).toStdString();
    std::filesystem::path file = programDir_ / name;
    std::error_code ec;
    // When the program folder lacks the file, or the check fails, the Setup folder is used. The
    // URL is opened without checking that this file exists either.
    if (!std::filesystem::exists(file, ec)) file = programDir_ / "Setup" / name;
    openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void TFrmMainBig::MItMessplatzClick() {
    if (!DExists() || !dialogs_.ShowEditMessplatz) return;
    bool changed = false;
    {
        const FlagGuard noWatch(DoSrchDevices, false);
        changed = dialogs_.ShowEditMessplatz();
    }
    // Nothing happens unless the dialog reports a change.
    if (!changed) return;
    // The gauges are paired to the old station number.
    RFsActivate(false, true);
    D().CtrlAllFunkStates();
    refreshValidRows();
}

void TFrmMainBig::MItComClick() {
    if (!DExists() || !dialogs_.ShowEditCom) return;
    const auto before = D().Settings.ShowCom;
    // A COM number given another device counts as a change too.
    const auto mappedBefore = ComPortMap::global().entries();
    {
        const FlagGuard noWatch(DoSrchDevices, false);
        dialogs_.ShowEditCom();
    }
    // The dialog's answer is ignored. A change in either the shown COM setting or the port map
    // starts a rebuild.
    if (D().Settings.ShowCom != before || ComPortMap::global().entries() != mappedBefore) BtnRefreshClick();
}

void TFrmMainBig::MItBoxClick() {
    if (!DExists()) return;
    TD& d = D();
    // Refused while a box is open. Otherwise the COM ports are read again, so the dialog lists the
    // current ones.
    if (!RefusedWhileABoxIsOpen() && dialogs_.ShowEditBox) {
        const FlagGuard noWatch(DoSrchDevices, false);
        d.GetComPorts(true);
        dialogs_.ShowEditBox();
    }
    // Always runs, refusal included. It resets the check mark the click toggled to the state of
    // the boxes.
    EnabMenuItems();
}

void TFrmMainBig::MItSignaltonClick() {
    if (DExists() && dialogs_.ShowEditSounds) {
        const FlagGuard noWatch(DoSrchDevices, false);
        dialogs_.ShowEditSounds();
    }
    // Resets the check mark the click toggled to the sound settings, whether or not the dialog
    // ran.
    EnabMenuItems();
}

void TFrmMainBig::SetDiagnoseMenuVisible(bool visible) {
    MItDiagnose->setVisible(visible);
}

}  // namespace quorix
