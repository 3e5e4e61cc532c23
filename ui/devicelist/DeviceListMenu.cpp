/*
 * Builds the device list window's menu bar in one Create call and then keeps its items' enabled
 * and checked states in step with the settings and the selected row. Each item gets an object name
 * and a lambda that calls into the window `w_`, with `w_` as the connection's context, so a
 * connection ends when the window is destroyed. While the items are built, those that change
 * stored settings are collected in `lockedSettingsItems_`, and EnabMenuItems switches them all by
 * the super-user flag. Create must run before EnabMenuItems or EnableSelectionItems, because those
 * dereference the stored action pointers.
 */
#include "ui/devicelist/DeviceListMenu.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <optional>

#include "engine/datamodule/TD.h"
#include "engine/dispatch/ValueDispatch.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/TFrmInfo.h"

namespace quorix {

namespace {

// The menu creates and owns the action; the object name is the given Latin-1 name, and the text is
// shown as given.
QAction* item(QMenu& menu, const char* name, const QString& text) {
    auto* a = menu.addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QMenu* addMenu(QMenuBar& bar, const char* name, const QString& text) {
    QMenu* menu = bar.addMenu(text);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

// The four menus appear on the bar in the order of these calls. The bar is parented to the window
// and set as its layout's menu bar, so the window must already have a layout.
void DeviceListMenu::Create() {
    auto* bar = new QMenuBar(&w_);
    bar->setObjectName(QStringLiteral("MainMenu"));
    w_.layout()->setMenuBar(bar);
    createProgramMenu(*bar);
    createDevicesMenu(*bar);
    createSettingsMenu(*bar);
    createHelpMenu(*bar);
}

void DeviceListMenu::createProgramMenu(QMenuBar& bar) {
    // Language block: FrmMainBig
    QMenu& programm = *addMenu(bar, "MItProgramm", QStringLiteral("~&Programm"));
    // Only the device list window is closed here, through the window's own operator close.
    QObject::connect(item(programm, "MItFensterSchliessen", QStringLiteral("~&Fenster schliessen")),
                     &QAction::triggered, &w_, [this] { w_.CloseByOperator(); });
    QObject::connect(item(programm, "MItBeenden", QStringLiteral("~&Beenden")), &QAction::triggered, &w_, [] {
        // The program ends as the main window ends it. Its close frees this
        // window with its menu and other top-level windows: it runs once the
        // menu's signal is done, and nothing here walks the windows after it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FrmQuorixMain")) {
                QMetaObject::invokeMethod(top, &QWidget::close, Qt::QueuedConnection);
                // Only the first top-level window with that name is closed; if there is none, the
                // item does nothing.
                return;
            }
    });
}

void DeviceListMenu::createDevicesMenu(QMenuBar& bar) {
    // Language block: FrmMainBig
    QMenu& geraete = *addMenu(bar, "MItMessgeraete", QStringLiteral("~&Messgeräte"));
    // Starts disabled, and EnabMenuItems does not change it.
    MItSchrittZurueck = item(geraete, "MItSchrittZurueck", QStringLiteral("~Schritt zurück"));
    MItSchrittZurueck->setEnabled(false);
    // Both act on the cycle a value being written is walking: after it.
    QObject::connect(MItSchrittZurueck, &QAction::triggered, &w_, [this] {
        // The work is handed to the window's rebuild as Cycle work, and it checks DExists itself
        // before it touches D().
        w_.Rebuild().request(DeviceSetRebuild::Work::Cycle, [] {
            if (DExists()) D().DelLastExcelMw();
        });
    });
    QObject::connect(item(geraete, "MItResetZyklus", QStringLiteral("~Reset &Messzyklus")),
                     &QAction::triggered, &w_, [this] {
                         w_.Rebuild().request(DeviceSetRebuild::Work::Cycle, [this] {
                             if (!DExists()) return;
                             // Every device in the list has its cycle reset, and the rows'
                             // validity is then redrawn, all inside the same Cycle work.
                             ResetAllCycles(D().LstDevices, "Anwahl");
                             w_.RefreshValidRows();
                         });
                     });
    QObject::connect(item(geraete, "MItVoriger", QStringLiteral("~&Voriger")), &QAction::triggered, &w_,
                     [this] { w_.MItVorigerClick(); });
    QObject::connect(item(geraete, "MItNaechster", QStringLiteral("~&Nächster")), &QAction::triggered, &w_,
                     [this] { w_.MItNaechsterClick(); });
    MItEditieren = item(geraete, "MItEditieren", QStringLiteral("~&Editieren"));
    QObject::connect(MItEditieren, &QAction::triggered, &w_, [this] { w_.EditDeviceClick(); });
    QObject::connect(item(geraete, "MItAnforderung", QStringLiteral("~&Wert anfordern")), &QAction::triggered,
                     &w_, [this] { w_.Actions().Request(); });
    createRadioItems(geraete);
    QObject::connect(item(geraete, "MItAktualisieren", QStringLiteral("~&Aktualisieren")),
                     &QAction::triggered, &w_, [this] { w_.BtnRefreshClick(); });
    MItAutoRefresh = item(geraete, "MItAutoRefresh", QStringLiteral("~Automatisch aktualisieren"));
    MItAutoRefresh->setCheckable(true);
    // Qt also emits toggled when EnabMenuItems calls setChecked with a different value. That
    // writes the stored value back and, when it is on, asks for a scan.
    QObject::connect(MItAutoRefresh, &QAction::toggled, &w_, [this](bool on) {
        if (DExists()) D().Settings.AutoRefresh = on;
        // The hardware may have changed while nothing looked.
        if (on) w_.TimerSrchDevices.scanSoon();
    });
}

// The radio submenu has one add item per interface kind, plus two delete items in the devices
// menu. The add items and "Alle Funk-Geräte löschen" are kept so that EnabMenuItems can lock them.
void DeviceListMenu::createRadioItems(QMenu& geraete) {
    // Language block: FrmMainBig
    QMenu& hinzu = *geraete.addMenu(QStringLiteral("~&Funk-Gerät hinzufügen"));
    hinzu.setObjectName(QStringLiteral("MItFunkHinzu"));
    // `kind` is captured by value, so each action keeps its own interface kind. `hinzu` is
    // captured by reference and used only while the items are built.
    const auto add = [this, &hinzu](const char* name, const QString& text, tInterfaceType_ kind) {
        QAction* a = item(hinzu, name, text);
        QObject::connect(a, &QAction::triggered, &w_, [this, kind] { w_.Radio().Add(kind); });
        return a;
    };
    MItAddAnt = add("MItAddAnt", QStringLiteral("Tarvoplug"), itANT_);
    MItAddBlueDat = add("MItAddBlueDat", QStringLiteral("Wexelplug"), itBlueDat);
    MItAddFM2 = add("MItAddFM2", QStringLiteral("FM2"), itFM2);
    MItAddBThCom = add("MItAddBThCom", QStringLiteral("~Funk-Modem (COM)"), itBThCom);
    MItFunkLoeschen = item(geraete, "MItFunkLoeschen", QStringLiteral("~Funk-Gerät &löschen"));
    // false deletes the selected radio device; true, on the next item, deletes all of them.
    QObject::connect(MItFunkLoeschen, &QAction::triggered, &w_, [this] { w_.Radio().Delete(false); });
    MItAlleFunkLoeschen = item(geraete, "MItAlleFunkLoeschen", QStringLiteral("~Alle Funk-Geräte löschen"));
    QObject::connect(MItAlleFunkLoeschen, &QAction::triggered, &w_, [this] { w_.Radio().Delete(true); });
}

// Load, Sprache and Passwortschutz are not in the locked list and stay enabled whatever the lock.
// Speichern, Speichern als, every dialog item, Autostart and Signalton are locked.
void DeviceListMenu::createSettingsMenu(QMenuBar& bar) {
    // Language block: FrmMainBig
    QMenu& einstellungen = *addMenu(bar, "MItEinstellungen", QStringLiteral("~&Einstellungen"));
    MItPasswort = item(einstellungen, "MItPasswort", QStringLiteral("~&Passwortschutz"));
    QObject::connect(MItPasswort, &QAction::triggered, &w_, [this] { w_.SettingsItems().Password(); });
    QObject::connect(item(einstellungen, "MItLaden", QStringLiteral("~&Laden")), &QAction::triggered, &w_,
                     [this] { w_.StationFiles().Load(); });
    MItSpeichern = item(einstellungen, "MItSpeichern", QStringLiteral("~&Speichern"));
    QObject::connect(MItSpeichern, &QAction::triggered, &w_, [this] { w_.StationFiles().Save(); });
    MItSpeichernAls = item(einstellungen, "MItSpeichernAls", QStringLiteral("~Speichern &als"));
    QObject::connect(MItSpeichernAls, &QAction::triggered, &w_, [this] { w_.StationFiles().SaveAs(); });
    lockedSettingsItems_.insert(lockedSettingsItems_.end(), {MItSpeichern, MItSpeichernAls});
    createDialogItems(einstellungen);
    createAutostartMenu(einstellungen);
    QObject::connect(item(einstellungen, "MItSprache", QStringLiteral("~&Sprache")), &QAction::triggered, &w_,
                     [this] { w_.Program().Language(); });
    MItSignalton = item(einstellungen, "MItSignalton", QStringLiteral("~Signal&ton"));
    MItSignalton->setCheckable(true);
    // Being checkable, the click flips the check mark before Sounds runs; EnabMenuItems sets it
    // again from the two signal-tone settings.
    QObject::connect(MItSignalton, &QAction::triggered, &w_, [this] { w_.SettingsItems().Sounds(); });
    lockedSettingsItems_.push_back(MItSignalton);
}

void DeviceListMenu::createDialogItems(QMenu& einstellungen) {
    // Language block: FrmMainBig
    const auto add = [this, &einstellungen](const char* name, const QString& text,
                                            void (SettingsDialogItems::*show)()) {
        QAction* a = item(einstellungen, name, text);
        QObject::connect(a, &QAction::triggered, &w_, [this, show] { (w_.SettingsItems().*show)(); });
        lockedSettingsItems_.push_back(a);
        return a;
    };
    add("MItMessplatz", QStringLiteral("~&Messplatz Nr."), &SettingsDialogItems::StationNumber);
    add("MItFunk", QStringLiteral("~&Funk"), &SettingsDialogItems::RadioSettings);
    add("MItCom", QStringLiteral("~&Com"), &SettingsDialogItems::Com);
    add("MItExcel", QStringLiteral("~&Excel"), &SettingsDialogItems::Excel);
    add("MItTastaturcode", QStringLiteral("~&Tastaturcode"), &SettingsDialogItems::KeyCode);
    add("MItZusatzdaten", QStringLiteral("~&Zusatzdaten"), &SettingsDialogItems::ExtraData);
    // The check mark is the boxes' state, not the click's.
    MItBox = add("MItBox", QStringLiteral("~&Virtuelle Interfacebox"), &SettingsDialogItems::Box);
    MItBox->setCheckable(true);
}

// The submenu's own action is the checkable Autostart item. It is the one that gets locked, so
// disabling it also closes off Minimiert and Desktop.
void DeviceListMenu::createAutostartMenu(QMenu& einstellungen) {
    // Language block: FrmMainBig
    QMenu* autostart = einstellungen.addMenu(QStringLiteral("~&Autostart"));
    autostart->setObjectName(QStringLiteral("MItAutostartMenu"));
    MItAutostart = autostart->menuAction();
    MItAutostart->setObjectName(QStringLiteral("MItAutostart"));
    MItAutostart->setCheckable(true);
    MItMinimiert = item(*autostart, "MItMinimiert", QStringLiteral("~&Minimiert"));
    MItMinimiert->setCheckable(true);
    MItDesktop = item(*autostart, "MItDesktop", QStringLiteral("~&Desktop"));
    MItDesktop->setCheckable(true);
    QObject::connect(MItMinimiert, &QAction::triggered, &w_, [this] { w_.Program().Autostart(false); });
    QObject::connect(MItDesktop, &QAction::triggered, &w_, [this] { w_.Program().Autostart(true); });
    // Each time the submenu opens, Autostart is called with no value, unlike the clicks, which
    // pass false for Minimiert and true for Desktop.
    QObject::connect(autostart, &QMenu::aboutToShow, &w_, [this] { w_.Program().Autostart(std::nullopt); });
    lockedSettingsItems_.push_back(MItAutostart);
}

void DeviceListMenu::createHelpMenu(QMenuBar& bar) {
    // "?" is the menu title; the items below are Info, Webzugang, a hidden Diagnose and
    // Liesmich.txt.
    QMenu& hilfe = *addMenu(bar, "MItHilfe", QStringLiteral("?"));
    // Language block: FrmMainBig
    QObject::connect(item(hilfe, "MItInfo", QStringLiteral("~&Info")), &QAction::triggered, &w_, [this] {
        // Modal like the settings dialogs: inside a wait it would hold the
        // wait below until the operator closes it.
        if (!DExists() || w_.Rebuild().refuses(DeviceSetRebuild::Work::OpenDialog)) return;
        ShowFrmInfo(&w_, false, D().Translator(), D().ExeVersionStr, D().DeviceClock());
    });
    QObject::connect(item(hilfe, "MItWebzugang", QStringLiteral("~&Webzugang Zorv")), &QAction::triggered,
                     &w_, [this] { w_.Program().WebPage(); });
    MItDiagnose = item(hilfe, "MItDiagnose", QStringLiteral("Diagnose"));
    // Hidden from the start; this file never makes it visible.
    MItDiagnose->setVisible(false);
    QObject::connect(MItDiagnose, &QAction::triggered, &w_, [this] { w_.Program().Diagnosis(); });
    MItLiesmich = item(hilfe, "MItLiesmich", QStringLiteral("Liesmich.txt"));
    QObject::connect(MItLiesmich, &QAction::triggered, &w_, [this] { w_.Program().Readme(); });
}

// Without a data module the lock counts as open, so every locked item is enabled. The checks after
// the early return then keep whatever state they last had.
void DeviceListMenu::EnabMenuItems() {
    const bool superUser = !DExists() || D().Settings.IsSuperUser;
    for (QAction* a : lockedSettingsItems_) a->setEnabled(superUser);
    for (QAction* add : {MItAddAnt, MItAddBlueDat, MItAddFM2, MItAddBThCom}) add->setEnabled(superUser);
    MItAlleFunkLoeschen->setEnabled(superUser);
    EnableSelectionItems();
    if (!DExists()) return;
    const auto& s = D().Settings;
    // Auto-refresh is hidden while device search is switched off by the NoSrch flag.
    MItAutoRefresh->setVisible(!D().Flags.NoSrch);
    MItAutoRefresh->setChecked(s.AutoRefresh);
    MItSignalton->setChecked(s.SignalTonMw || s.SignalTonEnd);
    // Checked when any virtual COM box is active; with an empty list it is unchecked.
    MItBox->setChecked(
        std::any_of(s.VirtualComActive.begin(), s.VirtualComActive.end(), [](bool on) { return on; }));
}

void DeviceListMenu::EnableSelectionItems() {
    // The selected row's device: editing while unlocked, deleting also only
    // a radio, switch or Bluetooth device.
    const int device = w_.SelectedDevice();
    // Here a missing data module counts as locked, the opposite of EnabMenuItems, so both items
    // are disabled.
    const bool superUser = DExists() && D().Settings.IsSuperUser;
    MItEditieren->setEnabled(device >= 0 && superUser);
    // The `&&` short-circuit reaches D().LstDevices only once a row is selected and `superUser` is
    // true, which itself needs DExists.
    MItFunkLoeschen->setEnabled(device >= 0 && superUser &&
                                TD::IsDeletableRadioKind(D().LstDevices.At(device).InterfaceType_));
}

}  // namespace quorix
