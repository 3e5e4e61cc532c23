#include "ui/devicelist/StationFileItems.h"
#include "ui/runtime/ModalWait.h"

#include <QApplication>
#include <QFileDialog>
#include <filesystem>

#include "engine/datamodule/TD.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {

QString StationFileItems::chooseStationFile(bool save) {
    if (chooseFile_) return chooseFile_(save);
    const QString proposed = DExists() ? QString::fromStdString(D().Settings.QzcFileName) : QString();
    const QString filter = QStringLiteral("*.qzc");
    QFileDialog dialog(&w_, QString(), proposed, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("QZC"));
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

void StationFileItems::UpdateCaption() {
    if (!DExists()) return;
    QString title = QStringLiteral("Quorix professional");
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FrmQuorixMain")) title = top->windowTitle();
    w_.setWindowTitle(
        title + QStringLiteral("   (") +
        QString::fromStdString(std::filesystem::path(D().Settings.QzcFileName).filename().string()) +
        QStringLiteral(")"));
}

void StationFileItems::Load() {
    if (!DExists()) return;
    DeviceSetRebuild& rebuild = w_.Rebuild();
    const auto refused = [&rebuild] { return rebuild.refuses(DeviceSetRebuild::Work::Load); };
    if (refused() || w_.SettingsItems().RefusedWhileABoxIsOpen()) return;
    const QString file = w_.WithWatchWaiting([this] { return chooseStationFile(false); });
    // A rebuild may have begun while the file was chosen.
    if (file.isEmpty() || refused() || !DExists()) return;
    TD& d = D();
    // A file that cannot be read would set every gauge up with defaults
    // under its name: the station that runs stays, and the operator is told
    // (the watch waits while the box is open, as for the file dialog).
    const std::string name = file.toStdString();
    if (!w_.WithWatchWaiting([&d, &name] { return d.StationFileReadable(name); })) return;
    // The radio links selected to be open stay so across the load: the
    // button goes off while the set is rebuilt and shows the selection again
    // once the devices start (the next watch rebuild reads the button).
    RadioDeviceItems& radio = w_.Radio();
    const bool rfOpenSelected = radio.ButtonOn();
    d.RfOpenSelected = rfOpenSelected;
    w_.WithWatchWaiting([&] {
        DeviceSetRebuild::Parts parts;
        parts.beforeClear = [&radio, &d] {
            radio.SetButton(false);
            d.StopAllDevices(true);
        };
        parts.beforeBuild = [&d, name] {
            d.Settings.QzcFileName = name;
            d.Settings.Chosen("QzcFileName");
            d.TmpSaved = false;
        };
        parts.beforeStart = [&radio, &d, rfOpenSelected] {
            d.ActivateZorvHookTasten();
            d.SaveToIni();
            radio.SetButton(rfOpenSelected);
            d.RfOpenSelected = rfOpenSelected;
        };
        parts.afterStart = [this] { UpdateCaption(); };
        rebuild.rebuild(std::move(parts));
    });
}

void StationFileItems::Save() {
    // Never from a half-built set: the links not yet made would be written
    // as none.
    w_.Rebuild().request(DeviceSetRebuild::Work::Save, [] {
        if (DExists()) D().SaveQzcToIni(false);
    });
}

void StationFileItems::SaveAs() {
    if (!DExists()) return;
    // The file dialog would be a wait inside the running one.
    if (w_.Rebuild().refuses(DeviceSetRebuild::Work::Save)) return;
    const QString file = chooseStationFile(true);
    if (file.isEmpty()) return;
    w_.Rebuild().request(DeviceSetRebuild::Work::Save, [this, name = file.toStdString()] {
        if (!DExists()) return;
        TD& d = D();
        // Another station's file is replaced, not merged into: its sections
        // of cables and radio devices this set has not would come back with
        // the next such cable.
        const std::string previous = d.Settings.QzcFileName;
        const bool other = name != previous;
        d.Settings.QzcFileName = name;
        // A file that was not written is no station file: the caption, the
        // program INI and the next start keep the one there was (the save
        // has told the operator).
        if (!d.SaveQzcToIni(false, other)) {
            d.Settings.QzcFileName = previous;
            return;
        }
        d.Settings.Chosen("QzcFileName");
        d.SaveToIni();
        UpdateCaption();
    });
}

}  // namespace quorix
