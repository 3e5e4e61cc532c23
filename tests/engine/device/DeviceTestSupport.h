#pragma once

// A data-module stand-in and link stand-ins for device record tests.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/Device.h"
#include "engine/catalogue/DeviceCatalogue.h"
#include "engine/device/DeviceContext.h"
#include "foundation/FakeClock.h"
#include "links/common/DeviceLink.h"

namespace quorix::test {

class FakeDeviceContext : public tDeviceContext {
  public:
    explicit FakeDeviceContext(std::string dataFolder = "/srv/quorix/")
        : dataFolder_(std::move(dataFolder)) {}

    int Messplatz() const override { return messplatz; }
    int MaxColRow() const override { return maxColRow; }
    void SetMaxColRow(int value) override { maxColRow = value; }
    bool Service() const override { return service; }
    std::string DataFolder() const override { return dataFolder_; }
    const tDeviceCatalogue& Catalogue() const override { return tDeviceCatalogue::BuiltIn(); }
    const Clock& DeviceClock() const override { return clock; }
    // A type missing from answerWait gives nullopt, so "no entry" stays distinct from a stored
    // wait of 0.
    std::optional<std::uint32_t> AnswerWaitMs(std::string_view type) const override {
        const auto it = answerWait.find(std::string(type));
        if (it == answerWait.end()) return std::nullopt;
        return it->second;
    }
    bool StartStopInDeviceParsIni(std::string_view type) const override { return Listed(startStop, type); }
    bool KeybdColRow(std::string_view type) const override { return Listed(keybdColRow, type); }
    bool NoRequestInDeviceParsIni(std::string_view type) const override { return Listed(noRequest, type); }

    int messplatz = 1;
    int maxColRow = 0;
    bool service = false;
    // DeviceClock hands out a reference to this member, so a test that moves the clock is seen by
    // the code under test.
    FakeClock clock{5000};
    std::map<std::string, std::uint32_t> answerWait;
    std::map<std::string, int> startStop, keybdColRow, noRequest;

  private:
    // An entry of 0 or below counts the same as a missing type, so a test can switch a type off
    // without erasing it.
    static bool Listed(const std::map<std::string, int>& list, std::string_view type) {
        const auto it = list.find(std::string(type));
        return it != list.end() && it->second > 0;
    }
    std::string dataFolder_;
};

class FakeLink : public tDeviceLink {
  public:
    int LinkListIndex() const override { return listIndex; }
    int PortNumber() const override { return port; }
    std::string SerialNumber() const override { return serial; }
    std::string DescriptionText() const override { return description; }
    std::uint32_t SwitchAddress() const override { return address; }
    bool WasPaired() const override { return paired; }
    void SetGlobalLstDeviceIndex(int index) override { globalIndex = index; }

    int listIndex = 0;
    int port = 0;
    std::string serial;
    std::string description;
    std::uint32_t address = 0;
    bool paired = false;
    // Starts at -1, so a test can see whether SetGlobalLstDeviceIndex stored a real index.
    int globalIndex = -1;
};

inline const tDeviceCatalogue& Catalogue() {
    return tDeviceCatalogue::BuiltIn();
}

inline int DescrIndex(tInterfaceType_ kind, std::string_view kabelKennung) {
    return Catalogue().FindIndex(kind, kabelKennung);
}

}  // namespace quorix::test
