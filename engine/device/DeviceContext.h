#pragma once

// What a device record needs of the data module: the station number, the
// highest spreadsheet column in use, the service mode, the data folder, the
// description lists, the clock and the device-type lists of the installation
// file. The data module implements it; tests give a small fake.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceCatalogue.h"
#include "foundation/Clock.h"

namespace quorix {

class tDeviceContext {
  public:
    virtual ~tDeviceContext() = default;

    virtual int Messplatz() const = 0;
    // Highest spreadsheet column (or row) given to a gauge so far; raised
    // while the station file is loaded so that gauges without one get new
    // columns after it.
    virtual int MaxColRow() const = 0;
    virtual void SetMaxColRow(int value) = 0;
    // Started with the service switch: identity numbers come from the gauge
    // or the operator, never from the station file.
    virtual bool Service() const = 0;
    // The data folder, ending with "/".
    virtual std::string DataFolder() const = 0;
    virtual const tDeviceCatalogue& Catalogue() const = 0;
    virtual const Clock& DeviceClock() const = 0;

    // The device-type lists of the installation's device parameter file,
    // looked up by the type text (the data module decides the comparison).
    // Answer wait of a type in ms; nothing when the type is not listed.
    virtual std::optional<std::uint32_t> AnswerWaitMs(std::string_view deviceType) const = 0;
    // The type is listed with a value above 0.
    virtual bool StartStopInDeviceParsIni(std::string_view deviceType) const = 0;
    virtual bool KeybdColRow(std::string_view deviceType) const = 0;
    virtual bool NoRequestInDeviceParsIni(std::string_view deviceType) const = 0;
};

}  // namespace quorix
