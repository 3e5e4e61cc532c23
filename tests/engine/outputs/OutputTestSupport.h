#pragma once

// A device set of gauges and switches on stand-in links, and targets that
// record what they were given.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/outputs/ValueTargets.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix::test {

class TestDeviceSet final : public tDeviceSet {
  public:
    int Count() const override { return static_cast<int>(devices_.size()); }
    tDevice& At(int index) override { return *devices_.at(static_cast<std::size_t>(index)); }

    // An open, idle gauge with the description of `kabel` in the list of
    // `kind` (radio lists: their one device).
    tDevice& AddGauge(tInterfaceType_ kind = itRS232, std::string_view kabel = "Opto",
                      std::string deviceType = {}) {
        tDevice& d = Add(kind);
        const int descr =
            kind == itRS232 || kind == itFTD2USB || kind == itBThCom ? DescrIndex(kind, kabel) : 1;
        d.SetDescription(Catalogue(), descr);
        d.DeviceType = std::move(deviceType);
        d.IsOpen = true;
        return d;
    }
    // A foot switch on an FTDI cable with serial number `serial`.
    tDevice& AddFtdiSwitch(std::string serial) {
        tDevice& d = Add(itFTD2USB);
        links_.back()->serial = std::move(serial);
        d.SetDescription(Catalogue(), DescrIndex(itFTD2USB, "KZ-I"));
        d.IsOpen = true;
        return d;
    }
    tDevice& AddSteuteSwitch(std::uint32_t address) {
        tDevice& d = Add(itSteute);
        links_.back()->address = address;
        d.SetDescription(Catalogue(), 1);
        d.IsOpen = true;
        return d;
    }
    FakeLink& LinkOf(int index) { return *links_.at(static_cast<std::size_t>(index)); }

    FakeDeviceContext context;

  private:
    tDevice& Add(tInterfaceType_ kind) {
        links_.push_back(std::make_unique<FakeLink>());
        links_.back()->listIndex = static_cast<int>(links_.size()) - 1;
        devices_.push_back(
            std::make_unique<tDevice>(kind, tLinkRef{links_.back().get(), {}}, 0, Count(), context));
        return *devices_.back();
    }

    std::vector<std::unique_ptr<FakeLink>> links_;
    std::vector<std::unique_ptr<tDevice>> devices_;
};

// Binds function `fn` of a gauge to request key `key` (1 to 16).
inline void BindKey(tDevice& gauge, tDeviceFunction fn, int key) {
    gauge.Binding(fn) = tFunctionBinding{affKeyb, key, ""};
}
inline void BindSwitch(tDevice& gauge, tDeviceFunction fn, std::string switchId) {
    gauge.Binding(fn) = tFunctionBinding{affSwitch, 0, std::move(switchId)};
}

struct TargetCall {
    std::string target;  // "excel", "inspect", "text", "keybd", "box"
    int deviceIndex = 0;
    std::string value;  // ActMesswertStr when called

    friend bool operator==(const TargetCall&, const TargetCall&) = default;
};

class RecordingTargets final : public tValueTargets {
  public:
    int SendMwToExcel(tDevice& d, int i) override { return record("excel", d, i), excelResult; }
    int SendMwToExcelIncomeInspect(tDevice& d, int i) override {
        return record("inspect", d, i), excelResult;
    }
    bool SaveMwInTextFile(tDevice& d, int i) override { return record("text", d, i), textOk; }
    bool SendMwToKeybd(tDevice& d, int i) override { return record("keybd", d, i), keybdOk; }
    bool SendMwToBox(tDevice& d, int i) override { return record("box", d, i), boxOk; }
    void BoxSwitchAnforderung(std::string_view switchId) override { boxSwitches.emplace_back(switchId); }

    std::vector<TargetCall> calls;
    std::vector<std::string> boxSwitches;
    int excelResult = 0;
    bool textOk = true;
    bool keybdOk = true;
    bool boxOk = true;

  private:
    void record(const char* target, const tDevice& d, int i) {
        calls.push_back({target, i, d.ActMesswertStr});
    }
};

}  // namespace quorix::test
