// Building and clearing the data module's device set: the devices of the
// hardware found (serial ports COM1 and COM2, FTDI cables) and of the link
// objects the station file keeps (radio channels, steute switches, Bluetooth
// ports), and the tear-down that keeps every thread away from what it frees.

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "engine/datamodule/TD.h"
#include "engine/outputs/TextFileOutput.h"
#include "foundation/DiagLog.h"
#include "foundation/LinuxSystemInfo.h"
#include "foundation/Trim.h"
#include "foundation/WindowMessages.h"
#include "links/serial/ComPortMapFile.h"
#include "links/steute/SteuteReceiver.h"
#include "platform/serial/ComPortMap.h"

namespace quorix {

namespace {

constexpr std::chrono::milliseconds kStickOpenBound{2000};
// WM_ERRORMSG number of FTDI cables present but refused to this user.
constexpr std::int32_t kErrFtdiRefused = 110;
// WM_ERRORMSG number of a PORTS.INI that cannot be read.
constexpr std::int32_t kErrPortsIniUnreadable = 112;

// Thrown inside the build when a clear ran in one of its waits.
struct ClearedDuringBuild {};

void Step(const char* step) {
    FrmDiag().Add(std::string("D.GetDevices ") + step);
}

}  // namespace

std::vector<int> TD::openableCom12() const {
    if (env_.openableCom12) return env_.openableCom12();
    // COM1 and COM2 through the COM map: a port counts when it opens now.
    std::vector<int> ports;
    for (const std::string& name : EnumComPorts_1_2(ComPortMap::global())) {
        if (name == "COM1") ports.push_back(1);
        if (name == "COM2") ports.push_back(2);
    }
    return ports;
}

void TD::GetComPorts(bool again) {
    const SystemInfo* info = env_.systemInfo;
    if (!info) {
        // The machine's ports, numbered through the COM map; the COM
        // database bitmap is kept in the data folder.
        if (!ownSystemInfo_)
            ownSystemInfo_ = std::make_unique<LinuxSystemInfo>(
                env_.sysfsRoot, ComDbFileName(), [](const std::string& path) {
                    return ComPortMap::global().comOf(path).value_or(LinuxSystemInfo::defaultComNumber(path));
                });
        info = ownSystemInfo_.get();
    }
    ComPorts.GetComPorts(again, *info,
                         DefaultSteuteProbe(steuteReceiver_, linkEnv_.Poster, *env_.clock, linkEnv_.Loop,
                                            ComPortMap::global(), env_.sysfsRoot));
}

int TD::FtDeviceCountNow() const {
    std::uint32_t count = 0;
    if (env_.ftBus == nullptr || env_.ftBus->listNumber(count) != FT_OK) return 0;
    return static_cast<int>(count);
}

int TD::AntStickCountNow() const {
    if (!env_.antStickSetup) return AntUsbStickCount;
    return static_cast<int>(std::min<unsigned>(antSticks().GetNumDevices(env_.antStickSetup().libraryFolder),
                                               tAntUSBSticks::kSlots));
}

tDevice& TD::appendDevice(tInterfaceType_ kind, tLinkRef link, int descrIndex) {
    const int index = LstDevices.Count();
    tDevice& device = LstDevices.Append(std::make_unique<tDevice>(kind, link, index, index, *this));
    device.SetDescription(Catalogue(), descrIndex);
    // The link learns its device's number now that it is known for sure.
    if (link.Link != nullptr) link.Link->SetGlobalLstDeviceIndex(index);
    return device;
}

void TD::GetDevices(bool com, bool ftd2, bool ant, bool /*qzv*/, bool fm2, bool blueDat, bool bthCom) {
    const RadioPause radioPause(*this);
    AllStopped.store(true);
    // Steps of the build wait for sticks and cables with the main loop
    // running; the program's end or a suspend handled there clears the set
    // under the build (and raises the generation). The build then adds
    // nothing more: the clear has already freed what the devices would use.
    const std::uint64_t generation = Generation();
    const auto stopWhenCleared = [&] {
        if (Generation() != generation) throw ClearedDuringBuild();
    };
    building_ = true;
    Step("1");
    // A COM number given a device since the last build counts from now on.
    const bool portsRead = ReloadComPortMap(env_.dataDir);
    // No worker runs now: the flags set by the program entry and the
    // settings of the dialogs reach the links' environment here.
    refreshDeviceEnv();
    if (ant) {
        try {
            buildAntSticks();
        } catch (const std::exception& e) {
            FrmDiag().AddLog(std::string("D.GetDevices: ANT sticks: ") + e.what());
        }
    }
    bool cleared = false;
    try {
        stopWhenCleared();
        // Sticks outlive device sets: their channel events name devices of
        // the new set from now on.
        for (int i = 0; i < tAntUSBSticks::kSlots; ++i)
            if (tAntUSBStick* stick = antSticks().Get(i)) stick->SetMessageGeneration(Generation());
        Step("2");
        // The station's COM choice first: the serial devices are made by it.
        if (com) {
            LoadShowComFromIni();
            addRs232Devices();
        }
        Step("3");
        if (ftd2) addFtdiDevices(stopWhenCleared);
        stopWhenCleared();
        Step("4");
        Step("5");
        if (blueDat && blueDatLib_) {
            // Its messages from now on name devices of the new set.
            blueDatLib_->SetMessageGeneration(Generation());
            ebCloseLibrary();
            ebInitLibrary();
        }
        Step("6");
        addRadioDevices(ant, fm2, blueDat, bthCom, stopWhenCleared);
        stopWhenCleared();
        Step("15");
        LoadQzcFromIni(false);
        if (TmpSaved) {
            LoadQzcFromIni(true);
            Step("16");
        }
        // The text files the station names are the operator's: confirmed
        // when they were set, kept by the station file across restarts.
        textFile_->AllowStationTargets();
        stopWhenCleared();
    } catch (const ClearedDuringBuild&) {
        cleared = true;
        FrmDiag().AddLog("D.GetDevices: the device set was cleared during the build; the build ends");
    } catch (const std::exception& e) {
        // The devices made so far stay; the set is usable as it is.
        FrmDiag().AddLog(std::string("D.GetDevices: ") + e.what());
    }
    building_ = false;
    AllStopped.store(false);
    // A set cleared under the build stays cleared: its clear has stopped
    // the lock-step timer, and whoever cleared it (a suspend) builds again.
    if (cleared) return;
    setBuilt_ = true;
    // Posted once the set is built: during the build the window drops it.
    if (ftd2) reportRefusedFtdiCables();
    reportUnreadablePortsIni(portsRead);
    reportUndeliveredValues();
    ctrlTimer_.Start();
    // The hook reports only the request keys the new set's gauges use.
    ActivateZorvHookTasten();
}

void TD::buildAntSticks() {
    if (!env_.antStickSetup) return;
    tAntUSBStick::Setup setup = env_.antStickSetup();
    if (setup.events == nullptr) setup.events = radio_.get();
    const int n = static_cast<int>(
        std::min<unsigned>(antSticks().GetNumDevices(setup.libraryFolder), tAntUSBSticks::kSlots));
    // Sticks are re-made only when their number changed: re-making them
    // drops every open channel.
    if (n == AntUsbStickCount) return;
    AntUsbStickCount = n;
    for (auto& link : LstANTDevices_) link->ForgetStick();
    for (int i = 0; i < tAntUSBSticks::kSlots; ++i)
        if (antSticks().Get(i) != nullptr) antSticks().Free(i);
    std::vector<tAntUSBStick*> made;
    for (int i = 0; i < n; ++i)
        if (tAntUSBStick* stick = antSticks().Create(i, setup)) made.push_back(stick);
    // Counted as made at once: a suspend or the program's end handled while
    // they open frees them (and the count) again.
    CreatedAntUsbStickCount = n;
    for (tAntUSBStick* stick : made) stick->Init();
    const std::uint64_t generation = Generation();
    // A clear handled meanwhile may be followed by the sticks' free: the
    // sticks are not looked at any more then.
    linkEnv_.Loop->pumpUntil(
        [&] {
            return Generation() != generation || linkEnv_.Loop->givingUp() ||
                   std::all_of(made.begin(), made.end(), [](tAntUSBStick* s) { return s->IsOpen(); });
        },
        kStickOpenBound);
}

void TD::addRs232Devices() {
    const std::vector<int> ports = openableCom12();
    for (std::size_t k = 0; k < ports.size(); ++k) {
        const int port = ports[k];
        if (port < 1 || port > 2 || !Settings.ShowCom[static_cast<std::size_t>(port - 1)]) continue;
        auto link = std::make_unique<tRS232_Device>(static_cast<int>(LstRS232Devices.size()), port);
        tRS232_Device* raw = link.get();
        LstRS232Devices.push_back(std::move(link));
        appendDevice(itRS232, LinkRefOf(raw), 0);
    }
}

void TD::addFtdiDevices(const std::function<void()>& stopWhenCleared) {
    if (env_.ftBus == nullptr) return;
    FtDeviceList builder(*env_.ftBus, *linkEnv_.Loop,
                         [](const std::string& text) { FrmDiag().AddLog("FTDI: " + text); });
    // Listed aside first: the list waits for a slow cable with the main loop
    // running, and a clear handled then empties the set's list.
    tFT_DeviceList found;
    builder.CreateFTDeviceList(found);
    stopWhenCleared();
    for (auto& ft : found) LstFTD2Devices_.push_back(std::move(ft));
    RefusedFTDeviceCount = builder.RefusedFTDeviceCount;
    Step("3a");
    KnownFTDeviceCount = 0;
    std::vector<std::string> known;
    for (auto& ft : LstFTD2Devices_) {
        const std::string serial = ft->FT_DeviceSerialNo;
        if (serial.empty()) continue;
        const std::string reported(TrimWhiteSpace(ft->FT_DeviceDescription));
        const bool wasDevice =
            std::find(knownFtdiSerials_.begin(), knownFtdiSerials_.end(), serial) != knownFtdiSerials_.end();
        if (!wasDevice && tFM2Transceiver::IsTransceiverDescription(reported)) {
            Step("3b");
            const auto index = static_cast<std::int32_t>(LstFM2Transceivers.size());
            LstFM2Transceivers.push_back(
                std::make_shared<tFM2Transceiver>(index, *ft, linkEnv_.Poster, *env_.clock, linkEnv_.Loop));
            LstFM2Transceivers.back()->SetMessageGeneration(Generation());
            Step("3d");
            continue;
        }
        const int entry = Catalogue().FindIndex(itFTD2USB, reported);
        if (!wasDevice && entry < 1) continue;  // neither known nor a cable of the catalogue
        ++KnownFTDeviceCount;
        tDevice& device = appendDevice(itFTD2USB, LinkRefOf(ft.get()), 0);
        if (entry >= 1) {
            device.SetDescription(Catalogue(), entry);
            device.DeviceDescription = reported;
        }
        known.push_back(serial);
    }
    knownFtdiSerials_ = std::move(known);
}

void TD::reportUnreadablePortsIni(bool read) {
    if (read) {
        portsUnreadableSaid_ = false;
        return;
    }
    // Once until it reads again: every rebuild would say it otherwise.
    if (portsUnreadableSaid_) return;
    portsUnreadableSaid_ = true;
    const std::string text =
        translator_->Translate("~PORTS.INI kann nicht gelesen werden; die COM-Nummern bleiben wie zuvor.",
                               "_") +
        "\n" + PortsIniPath(env_.dataDir);
    ErrorTxt = text;
    linkEnv_.Poster.post(WM_ERRORMSG, kErrPortsIniUnreadable, -1, text, Generation());
}

void TD::reportRefusedFtdiCables() {
    if (RefusedFTDeviceCount == 0) {
        ftdiRefusalSaid_ = false;
        return;
    }
    if (ftdiRefusalSaid_) return;
    ftdiRefusalSaid_ = true;
    // The commands are the same in every language.
    const std::string commands =
        "\nsudo install -m 0644 udev/99-quorix-ftdi.rules /etc/udev/rules.d/\n"
        "sudo udevadm control --reload-rules\n"
        "sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=0403\n"
        "sudo usermod -aG plugdev \"$USER\" ";
    const std::string count = std::to_string(RefusedFTDeviceCount);
    FrmDiag().AddLog("D.GetDevices: " + count +
                     " FTDI cable(s) present, but this user may not open them. Install the udev rule shipped "
                     "with the program and join the group plugdev:" +
                     commands + "(then log out and in again)");
    const auto tr = [this](std::string_view source) { return translator_->Translate(source, "_"); };
    const std::string text =
        WithDetails(
            tr("~%1 FTDI-Kabel vorhanden, die dieser Benutzer nicht öffnen darf. Die mit dem Programm "
               "gelieferte udev-Regel installieren und der Gruppe plugdev beitreten:"),
            {count}) +
        commands + tr("~(danach ab- und wieder anmelden)");
    // A general error: the window shows the text in a message box.
    ErrorTxt = text;
    linkEnv_.Poster.post(WM_ERRORMSG, kErrFtdiRefused, -1, text, Generation());
}

void TD::addRadioDevices(bool ant, bool fm2, bool blueDat, bool bthCom,
                         const std::function<void()>& stopWhenCleared) {
    const auto guarded = [](const char* kind, auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            // One kind that fails to load ends only that kind.
            FrmDiag().AddLog(std::string("D.GetDevices: ") + kind + ": " + e.what());
        }
    };
    if (ant) {
        guarded("ANT", [&] {
            LoadAntDevicesFromIni(TmpSaved);
            for (auto& link : LstANTDevices_) appendDevice(itANT_, LinkRefOf(link.get()), 1);
        });
    }
    Step("7");
    if (fm2) {
        guarded("FM2", [&] {
            LoadFM2DevicesFromIni(TmpSaved);
            for (auto& link : LstFM2Devices) appendDevice(itFM2, LinkRefOf(link.get()), 1);
        });
    }
    Step("8");
    if (blueDat) {
        guarded("blue-DAT", [&] {
            LoadBlueDatDevicesFromIni(TmpSaved);
            for (auto& link : LstBlueDatDevices) appendDevice(itBlueDat, LinkRefOf(link.get()), 1);
        });
    }
    Step("9");
    // A receiver plugged in since the last build is found only by looking for
    // it on the serial ports again, as the start does; a working one is freed
    // and looked for anew with the rest. Its end waits for its worker with
    // the main loop running, where a clear may be handled.
    guarded("steute receiver", [&] {
        steuteReceiver_.reset();
        GetComPorts(true);
    });
    stopWhenCleared();
    Step("10");
    guarded("steute", [&] {
        LoadSteuteDevicesFromIni(TmpSaved);
        for (auto& link : LstSteuteDevices) appendDevice(itSteute, LinkRefOf(link.get()), 1);
    });
    Step("12");
    if (bthCom) {
        guarded("Bluetooth", [&] {
            LoadBThComDevicesFromIni(TmpSaved);
            for (auto& link : LstBThComDevices) appendDevice(itBThCom, LinkRefOf(link.get()), 1);
        });
    }
    Step("14");
}

void TD::ClearDevices() {
    const RadioPause radioPause(*this);
    // Every pump below (the workers' stop, the closes, a transceiver's end)
    // runs while the set is taken apart: the main window's device and link
    // handlers must return at once instead of reaching into it.
    const bool wasStopped = AllStopped.exchange(true);
    try {
        for (int i = 0; i < LstDevices.Count(); ++i) LstDevices.At(i).Closing.store(true);
        ctrlTimer_.Stop();
        FrmDiag().AddToMemo("ANTS2: " + std::to_string(LstANTDevices_.size()));
        // Workers first, then the save: a worker may still change what is
        // saved. The stop waits its bound with the main loop running; the
        // join then waits for a worker stuck in a long pass (an FTDI reopen),
        // since neither its link may be closed nor anything it uses freed
        // while it runs.
        workers_->StopAllThreads();
        workers_->JoinAll();
        // The save comes before the links close: closing a radio channel
        // forgets the gauge's identity (a gauge that reports it reads it
        // again at the next connection), and for one that cannot report it
        // the numbers the operator gave would be saved as zeros.
        //
        // A set built (even an empty one: its last device may have been
        // removed, its station settings changed) or holding devices is
        // saved; a clear of a set already cleared (the close clears, the
        // data module's end clears again) must not overwrite the kept
        // station with an empty one. A set still being built (the clear
        // handled in one of the build's waits) is not saved either: its
        // devices do not have their station settings yet, and the station
        // stays as it was kept. A save that failed has kept the running
        // configuration in memory (and said so): the next build reads
        // that, never an older file.
        if (!building_ && (setBuilt_ || LstDevices.Count() > 0) && (SaveQzcToIni(true) || unsavedTmp_))
            TmpSaved = true;
        setBuilt_ = false;
        // What was kept per device number belongs to this set: the next set
        // may give the numbers to other devices.
        ParamsStore.ForgetReads();
        paramsExchange_.Reset();
        textFile_->ForgetErrors();
        StopAllDevices(false);
        // From here on a message of this set is told apart from the next
        // set's, also one still queued when the rebuild has ended.
        ++linkEnv_.Generation;
        // No worker runs now: what is still queued goes with its device.
        noteUndeliveredValues();
        for (int i = 0; i < tAntUSBSticks::kSlots; ++i)
            if (tAntUSBStick* stick = antSticks().Get(i)) stick->ClearAllAssigments();
        // The devices go before their links, so that no device points at a
        // freed link while a link's end pumps the main loop.
        LstDevices.Clear();
        freeLinks();
        while (!LstFTD2Devices_.empty()) LstFTD2Devices_.pop_back();
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("D.ClearDevices: ") + e.what());
    }
    AllStopped.store(wasStopped);
}

void TD::freeLinks() {
    const auto freeBackwards = [](auto& list) {
        while (!list.empty()) list.pop_back();
    };
    freeBackwards(LstRS232Devices);
    freeBackwards(LstBThComDevices);
    freeBackwards(LstANTDevices_);
    freeBackwards(LstFM2Devices);
    // A transceiver's worker ends in its destructor, before its cable goes.
    freeBackwards(LstFM2Transceivers);
    // Each blue-DAT link frees its channel of the binding, which stays.
    freeBackwards(LstBlueDatDevices);
    freeBackwards(LstSteuteDevices);
}

void TD::FreeAllAntUsbSticks_() {
    for (auto& link : LstANTDevices_) link->ForgetStick();
    antSticks().FreeAll();
    AntUsbStickCount = 0;
    CreatedAntUsbStickCount = 0;
}

void TD::FreeAllFM2Transceivers() {
    LstFM2Transceivers.clear();
}

int TD::smallestFreeNumber(tInterfaceType_ kind) const {
    std::set<int> used;
    for (int i = 0; i < LstDevices.Count(); ++i) {
        const tDevice& d = LstDevices.At(i);
        if (d.InterfaceType_ != kind) continue;
        used.insert(kind == itANT_      ? d.ANT_DeviceNo_
                    : kind == itFM2     ? d.FM2DeviceNo
                    : kind == itBlueDat ? d.BlueDatDeviceNo
                                        : d.BThComDeviceNo);
    }
    int n = 1;
    while (used.count(n) != 0) ++n;
    return n;
}

bool TD::CreateNewAntDevice() {
    const RadioPause radioPause(*this);
    tAntUSBStick* first = antSticks().Get(0);
    if (first == nullptr) {
        LastCreateError = translator_->Translate("~Kein Tarvoplug gefunden!", "_");
        return false;
    }
    // A link's index names its channel (index div 8: the stick), so the
    // next link takes the next channel; there is one while a stick serves it.
    const auto next = static_cast<int>(LstANTDevices_.size());
    const int stick = next / tAntUSBStick::kChannels;
    if (stick >= tAntUSBSticks::kSlots || antSticks().Get(stick) == nullptr) {
        LastCreateError = translator_->Translate("~Alle Kanäle belegt!", "_");
        return false;
    }
    const int number = smallestFreeNumber(itANT_);
    const auto index = static_cast<std::int32_t>(LstANTDevices_.size());
    LstANTDevices_.push_back(std::make_unique<tAntDevice>(index, LstDevices.Count(), antSticks()));
    tDevice& d = appendDevice(itANT_, LinkRefOf(LstANTDevices_.back().get()), 1);
    d.ANT_DeviceNo_ = static_cast<std::uint16_t>(number);
    d.SetDefaults(*this);
    return true;
}

bool TD::CreateNewFM2Device() {
    const RadioPause radioPause(*this);
    if (LstFM2Transceivers.empty()) {
        LastCreateError = translator_->Translate("~Kein FM2 gefunden!", "_");
        return false;
    }
    if (LstFM2Devices.size() >= LstFM2Transceivers.size() * tFM2Transceiver::kChannels) {
        LastCreateError = translator_->Translate("~Alle Kanäle belegt!", "_");
        return false;
    }
    const int number = smallestFreeNumber(itFM2);
    const auto index = static_cast<std::int32_t>(LstFM2Devices.size());
    LstFM2Devices.push_back(std::make_unique<tFM2Device>(index, LstDevices.Count(), LstFM2Transceivers));
    tDevice& d = appendDevice(itFM2, LinkRefOf(LstFM2Devices.back().get()), 1);
    d.FM2DeviceNo = static_cast<std::uint16_t>(number);
    d.SetDefaults(*this);
    return true;
}

bool TD::CreateNewBlueDatDevice() {
    const RadioPause radioPause(*this);
    if (!blueDatLib_ || blueDatLib_->ReceiverCount() < 1) {
        LastCreateError = translator_->Translate("~Kein blueDAT-Empfänger gefunden!", "_");
        // That service keeps the receiver to itself.
        if (MdmServiceRunning)
            LastCreateError += "\n\r" + translator_->Translate("~Dienst \"MDM Service\" beenden", "_");
        return false;
    }
    // A link's index names its channel (index mod 8): a ninth link would
    // share a channel with the first.
    if (LstBlueDatDevices.size() >= static_cast<std::size_t>(tEliasBlueDatLib::kChannels)) {
        LastCreateError = translator_->Translate("~Alle Kanäle belegt!", "_");
        return false;
    }
    const int number = smallestFreeNumber(itBlueDat);
    const auto index = static_cast<std::int32_t>(LstBlueDatDevices.size());
    LstBlueDatDevices.push_back(std::make_unique<tBlueDatDevice>(index, LstDevices.Count(), blueDatLib_));
    tDevice& d = appendDevice(itBlueDat, LinkRefOf(LstBlueDatDevices.back().get()), 1);
    d.BlueDatDeviceNo = static_cast<std::uint16_t>(number);
    d.RequestTimeout = 30;
    d.SetDefaults(*this);
    return true;
}

bool TD::CreateNewBThComDevice() {
    const RadioPause radioPause(*this);
    const int number = smallestFreeNumber(itBThCom);
    const auto index = static_cast<int>(LstBThComDevices.size());
    LstBThComDevices.push_back(std::make_unique<tBThCom_Device>(index, number));
    tDevice& d = appendDevice(itBThCom, LinkRefOf(LstBThComDevices.back().get()), 0);
    d.BThComDeviceNo = static_cast<std::uint16_t>(number);
    d.RequestTimeout = 30;
    d.SetDefaults(*this);
    return true;
}

bool TD::CreateNewSteuteDevice(std::int32_t adr) {
    const RadioPause radioPause(*this);
    const auto index = static_cast<int>(LstSteuteDevices.size());
    LstSteuteDevices.push_back(std::make_unique<tSteuteDevice>(index, LstDevices.Count(), adr));
    tDevice& d = appendDevice(itSteute, LinkRefOf(LstSteuteDevices.back().get()), 1);
    d.SetDefaults(*this);
    return true;
}

bool TD::SteuteDeviceExists(std::int32_t adr) const {
    return std::any_of(LstSteuteDevices.begin(), LstSteuteDevices.end(),
                       [adr](const auto& link) { return link->Adr == adr; });
}

}  // namespace quorix
