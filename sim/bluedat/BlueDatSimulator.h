#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/bluedat/BlueDatSimApi.h"

namespace quorix::sim {

// Drives the blue-DAT simulator library from a test or the demonstration
// run. It loads the same library file the program binds, so both talk to the
// one simulated radio in the process (the dynamic loader hands out a file
// once). Construction throws std::runtime_error when the file or one of its
// control functions is missing.
class BlueDatSimulator {
  public:
    explicit BlueDatSimulator(const std::filesystem::path& libraryFile);
    ~BlueDatSimulator();
    BlueDatSimulator(const BlueDatSimulator&) = delete;
    BlueDatSimulator& operator=(const BlueDatSimulator&) = delete;

    void Reset() { f_.BDSim_Reset(); }
    void SetReceiverCount(int count) { f_.BDSim_SetReceiverCount(count); }
    void PlugReceiver() { f_.BDSim_PlugReceiver(); }
    void UnplugReceiver() { f_.BDSim_UnplugReceiver(); }
    void AddGauge(const std::string& serial, int switchOffTime) {
        f_.BDSim_AddGauge(serial.c_str(), switchOffTime);
    }
    void Announce(const std::string& serial) { f_.BDSim_Announce(serial.c_str()); }
    void SwitchOn(const std::string& serial) { f_.BDSim_SwitchOn(serial.c_str()); }
    void SwitchOff(const std::string& serial) { f_.BDSim_SwitchOff(serial.c_str()); }
    void EnterConfig(const std::string& serial) { f_.BDSim_EnterConfig(serial.c_str()); }
    void SendState(const std::string& serial, int state) { f_.BDSim_SendState(serial.c_str(), state); }
    int SendValue(const std::string& serial, const std::string& value) {
        return f_.BDSim_SendValue(serial.c_str(), value.c_str());
    }
    void SetNextValue(const std::string& serial, const std::string& value) {
        f_.BDSim_SetNextValue(serial.c_str(), value.c_str());
    }
    int AckCount(const std::string& serial) const { return f_.BDSim_AckCount(serial.c_str()); }
    int SwitchOffTime(const std::string& serial) const { return f_.BDSim_SwitchOffTime(serial.c_str()); }
    bool InList(const std::string& serial) const { return f_.BDSim_InList(serial.c_str()) != 0; }
    bool SearchMode() const { return f_.BDSim_SearchMode() != 0; }
    bool CallbacksRegistered() const { return f_.BDSim_CallbacksRegistered() != 0; }
    int LastValueCallbackResult() const { return f_.BDSim_LastValueCallbackResult(); }
    // The receiver calls since the last reset or clear, one per entry.
    std::vector<std::string> Calls() const;
    void ClearCalls() { f_.BDSim_ClearCallLog(); }
    void ForceResult(const std::string& function, int result) {
        f_.BDSim_ForceResult(function.c_str(), result);
    }
    bool WaitIdle(int timeoutMs = 5000) { return f_.BDSim_WaitIdle(timeoutMs) != 0; }

  private:
    struct Functions {
#define QUORIX_BDSIM_FIELD(name) name##_t name = nullptr;
        QUORIX_BDSIM_FUNCTIONS(QUORIX_BDSIM_FIELD)
#undef QUORIX_BDSIM_FIELD
    };

    void* handle_ = nullptr;
    Functions f_;
};

}  // namespace quorix::sim
