#pragma once

// The keys of a device's section of a station file (and of the temporary
// station file and DEVICE.TMP) as one table, in the order the file has
// always had them. The save writes and the load reads the same rows, so a
// key the file gets is a key that comes back: each row names its key, the
// field behind it, what a missing key gives and the range a stored value is
// held to.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/StoredValue.h"

namespace quorix {

class TNewIniFile;
class tDevice;
class tDeviceContext;
struct tDeviceLoadResult;

// One device section being read: the file, the data module the defaults
// come from, and the result that collects what did not convert.
class tStationSectionRead {
  public:
    tStationSectionRead(TNewIniFile& ini, std::string section, tDeviceContext& context,
                        tDeviceLoadResult& result);

    // The stored value of the key, read as the kind of `fallback`, which it
    // gives when the key is missing (or a number does not convert).
    tStoredValue Read(std::string_view key, const tStoredValue& fallback) const;
    bool Has(std::string_view key) const;
    // A stored number that does not convert: logged, and the first one is
    // the load's result. The key keeps its default and the load goes on:
    // stopping would leave the rest of the device (and, in a station file,
    // the devices after it) at defaults the next save would write over what
    // the operator stored.
    void NoteConversionError(std::string_view key, std::string_view text);

    tDeviceContext& Context() const { return context_; }
    const std::string& Section() const { return section_; }

  private:
    TNewIniFile& ini_;
    std::string section_;
    tDeviceContext& context_;
    tDeviceLoadResult& result_;
};

struct tStationKey {
    std::string name;
    // The field as the save writes it; empty for a key only older files
    // hold, which is read and never written.
    std::function<tStoredValue(const tDevice&)> get;
    // What a missing key gives, read on the device being loaded.
    std::function<tStoredValue(const tDevice&, const tStationSectionRead&)> fallback;
    // Takes the value read into the field, held to its range.
    std::function<void(tDevice&, const tStoredValue&, tStationSectionRead&)> set;
    // Whether the load reads the key for this device; empty: always. Not
    // every kind of device takes every key back.
    std::function<bool(const tDevice&, const tStationSectionRead&)> loads{};
    // Whether the save writes the key; empty: always. A key not written is
    // removed from the section when `dropUnwritten`, so that it comes back
    // with its default rather than with what an earlier save left there.
    std::function<bool(const tDevice&)> saves{};
    bool dropUnwritten = false;
};

// Every key of a device section, in the file's order.
const std::vector<tStationKey>& DeviceStationKeys();

}  // namespace quorix
