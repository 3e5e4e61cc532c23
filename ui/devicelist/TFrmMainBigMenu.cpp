// The device list window's menus: the program, the devices, the station
// files.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

#include "engine/datamodule/TD.h"
#include "engine/dispatch/ValueDispatch.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "ui/devicelist/FlagGuard.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {

namespace {

QAction* item(QMenu* menu, const char* name, const QString& text) {
    auto* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace

void TFrmMainBig::createMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(bar);
    // Language block: FrmMainBig
    QMenu* programm = bar->addMenu(QStringLiteral("~&Programm"));
    programm->setObjectName(QStringLiteral("MItProgramm"));
    connect(item(programm, "MItFensterSchliessen", QStringLiteral("~&Fenster schliessen")),
            &QAction::triggered, this, [this] { close(); });
    connect(item(programm, "MItBeenden", QStringLiteral("~&Beenden")), &QAction::triggered, this, [] {
        // The program ends as the main window ends it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FrmQuorixMain")) top->close();
    });

    QMenu* geraete = bar->addMenu(QStringLiteral("~&Messgeräte"));
    geraete->setObjectName(QStringLiteral("MItMessgeraete"));
    MItSchrittZurueck = item(geraete, "MItSchrittZurueck", QStringLiteral("~Schritt zurück"));
    MItSchrittZurueck->setEnabled(false);
    connect(MItSchrittZurueck, &QAction::triggered, this, [] {
        if (DExists()) D().DelLastExcelMw();
    });
    connect(item(geraete, "MItResetZyklus", QStringLiteral("~Reset &Messzyklus")), &QAction::triggered, this,
            [this] {
                FrmDiag().AddDebug("Zyklus reset (Anwahl)");
                if (!DExists()) return;
                for (int i = 0; i < D().LstDevices.Count(); ++i) ResetZyklus(D().LstDevices.At(i));
                for (const auto& r : rows_)
                    if (validDevice(r->LstDeviceIndex)) RefreshViewDevice(r->LstIndex);
            });
    connect(item(geraete, "MItVoriger", QStringLiteral("~&Voriger")), &QAction::triggered, this,
            [this] { MItVorigerClick(); });
    connect(item(geraete, "MItNaechster", QStringLiteral("~&Nächster")), &QAction::triggered, this,
            [this] { MItNaechsterClick(); });
    connect(item(geraete, "MItAnforderung", QStringLiteral("~&Wert anfordern")), &QAction::triggered, this,
            [this] { MItAnforderungClick(); });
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
    connect(item(geraete, "MItAktualisieren", QStringLiteral("~&Aktualisieren")), &QAction::triggered, this,
            [this] { BtnRefreshClick(); });
    MItAutoRefresh = item(geraete, "MItAutoRefresh", QStringLiteral("~Automatisch aktualisieren"));
    MItAutoRefresh->setCheckable(true);
    connect(MItAutoRefresh, &QAction::toggled, this, [](bool on) {
        if (DExists()) D().Settings.AutoRefresh = on;
    });

    QMenu* einstellungen = bar->addMenu(QStringLiteral("~&Einstellungen"));
    einstellungen->setObjectName(QStringLiteral("MItEinstellungen"));
    connect(item(einstellungen, "MItPasswort", QStringLiteral("~&Passwortschutz")), &QAction::triggered, this,
            [this] { MItPasswortClick(); });
    connect(item(einstellungen, "MItLaden", QStringLiteral("~&Laden")), &QAction::triggered, this,
            [this] { MItLadenClick(); });
    MItSpeichern = item(einstellungen, "MItSpeichern", QStringLiteral("~&Speichern"));
    connect(MItSpeichern, &QAction::triggered, this, [] {
        if (DExists()) D().SaveQzcToIni(false);
    });
    MItSpeichernAls = item(einstellungen, "MItSpeichernAls", QStringLiteral("~Speichern &als"));
    connect(MItSpeichernAls, &QAction::triggered, this, [this] { MItSpeichernAlsClick(); });
}

void TFrmMainBig::EnabMenuItems() {
    const bool superUser = !DExists() || D().Settings.IsSuperUser;
    MItSpeichern->setEnabled(superUser);
    for (QAction* add : {MItAddAnt, MItAddBlueDat, MItAddFM2, MItAddBThCom}) add->setEnabled(superUser);
    MItSpeichernAls->setEnabled(superUser);
    if (DExists()) {
        MItAutoRefresh->setVisible(!D().Flags.NoSrch);
        MItAutoRefresh->setChecked(D().Settings.AutoRefresh);
    }
}

void TFrmMainBig::SetSchrittZurueckEnabled(bool enabled) {
    MItSchrittZurueck->setEnabled(enabled);
}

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
    ClearDevices(true);
    GetDevices();
    D().StartAllDevices(true, true);
}

void TFrmMainBig::MItAnforderungClick() {
    tPnlViewDevice* r = row(SelectedViewDevice);
    if (!r || !validDevice(r->LstDeviceIndex)) return;
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    dev.NextAction = daAnforder1;
    dev.CycleStopped = false;
}

void TFrmMainBig::MItLadenClick() {
    if (!DExists()) return;
    TD& d = D();
    if (d.OneBoxOpened()) {
        // Language block: FrmMainBig
        if (MessageBoxes* boxes = messageBoxes_)
            boxes->ShowMsgDlg(translate("~Virtuelle Interfacebox bereits belegt!") + "\r\n" +
                              translate("~Verbindung zuerst trennen"));
        return;
    }
    const QString file = chooseStationFile(false);
    if (file.isEmpty()) return;
    // The radio links selected to be open stay so across the load.
    const bool rfOpenSelected = d.RfOpenSelected;
    const FlagGuard noWatch(DoSrchDevices, false);
    d.StopAllDevices(true);
    ClearDevices(true);
    d.Settings.QzcFileName = file.toStdString();
    d.TmpSaved = false;
    GetDevices();
    d.ActivateZorvHookTasten();
    d.SaveToIni();
    d.RfOpenSelected = rfOpenSelected;
    d.StartAllDevices(true, true);
    updateCaption();
}

void TFrmMainBig::AddRadioDevice(tInterfaceType_ kind) {
    if (!DExists() || !D().Settings.IsSuperUser) return;
    TD& d = D();
    const FlagGuard noWatch(DoSrchDevices, false);
    bool made = false;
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
        return;
    }
    const int added = d.LstDevices.Count() - 1;
    ActualizeViewDevices();
    // Selected by its number: the rows follow ViewPos, the new one need not
    // be last.
    for (const auto& r : rows_)
        if (r->LstDeviceIndex == added) PnlViewSelect(r->LstIndex);
    EditDeviceClick();
}

void TFrmMainBig::MItPasswortClick() {
    if (!DExists() || !askCodeWord_) return;
    TD& d = D();
    const bool unlocked = d.Settings.IsSuperUser;
    const std::optional<std::string> entry = askCodeWord_(unlocked);
    if (!entry) return;
    if (unlocked) {
        // Locking: the entered word is the new code word.
        if (!d.SetCodeWord(*entry)) return;
        d.Settings.IsSuperUser = false;
    } else if (d.CodeWordOpensLock(*entry)) {
        d.Settings.IsSuperUser = true;
    } else {
        // A wrong word changes nothing and says nothing.
        return;
    }
    d.SaveToIni();
    EnabMenuItems();
}

void TFrmMainBig::MItSpeichernAlsClick() {
    if (!DExists()) return;
    const QString file = chooseStationFile(true);
    if (file.isEmpty()) return;
    D().Settings.QzcFileName = file.toStdString();
    D().SaveQzcToIni(false);
    D().SaveToIni();
    updateCaption();
}

std::string TFrmMainBig::translate(const std::string& source) const {
    return DExists() ? D().Translator().Translate(source, "FrmMainBig") : source;
}

}  // namespace quorix
