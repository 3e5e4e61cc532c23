#include "engine/datamodule/DataModuleBoxHost.h"

#include "engine/cycle/WorkCycle.h"
#include "engine/datamodule/SerivoxStart.h"
#include "engine/datamodule/TD.h"
#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"

namespace quorix {

namespace {
// Repeat wait of a gauge a box channel requests.
constexpr std::uint32_t kBoxRepeatWait = 500;
}  // namespace

void tDataModuleBoxHost::BoxAnforderung(int boxIndex, int channel) {
    if (boxIndex < 0 || boxIndex >= kBoxCount) return;
    const std::uint64_t now = d_.DeviceClock().nowMs();
    for (int i = 0; i < d_.LstDevices.Count(); ++i) {
        tDevice& g = d_.LstDevices.At(i);
        if (!g.IsGauge() || g.MwZielAppl != zaBox || g.MwBoxZielTypeIdx != boxIndex ||
            g.MwBoxChannel[static_cast<std::size_t>(boxIndex)] != channel)
            continue;
        const tDeviceAction akt = g.AktAction.load();
        if (g.IsOpen.load() && (akt == daNone || (akt >= daDauerAnforder1 && akt <= daDauerAnforderReset))) {
            g.LastAnforderTick = now;
            g.NextAction.store(daAnforder1);
            g.CycleStopped = false;
            d_.Workers().Wake(i);
        }
        g.RepeatWaitTicks = kBoxRepeatWait;
    }
}

std::string tDataModuleBoxHost::ExeVersionStr() const {
    return d_.ExeVersionStr;
}

bool tDataModuleBoxHost::ComPortPlugged(int port) const {
    return d_.ComPorts.StateOf(port) == cpsPlugged;
}

std::string tDataModuleBoxHost::ComDBStr() const {
    return d_.ComPorts.ComDBStr;
}

void tDataModuleBoxHost::SetComDBStr(const std::string& text) {
    d_.ComPorts.ComDBStr = text;
}

bool tDataModuleBoxHost::RegisterComDB(const std::string& text, std::string& error) {
    // Serivox writes the COM database the COM port search reads, with
    // administrator rights where the database needs them; the program does
    // not wait for it.
    SerivoxStartFailure why;
    if (StartSerivox(SerivoxCommand(d_.ProgramFolder(), d_.ComDbFileName(), text), why)) return true;
    FrmDiag().AddLog("Serivox not started: " + why.text);
    // The operator reads the reason in the screen's language; the program
    // and the system's own text stand as they are.
    error = WithDetails(Translate("~%1 kann nicht gestartet werden: %2"), {why.program, why.systemText});
    return false;
}

std::string tDataModuleBoxHost::Translate(std::string_view sourceText) const {
    return d_.Translator().Translate(sourceText, "_");
}

void tDataModuleBoxHost::ShowInfo(const std::string& text1, const std::string& text2) {
    FrmDiag().Add(text1 + " " + text2);
}

void tDataModuleBoxHost::ShowMessage(const std::string& text) {
    // A box that could not be set up must not look like one that was.
    d_.ShowOperatorMessage(text);
}

}  // namespace quorix
