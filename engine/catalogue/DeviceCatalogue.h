#pragma once

// The built-in device descriptions, one list per link kind. Entry 0 of every
// list is the "UNDEF" description, which a device holds while it has no
// known kind. The catalogue is built once and never changes afterwards, so
// all threads may read it without a lock; what a gauge reports about its
// values at run time goes into the device's own copy (tValueFormat).

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/catalogue/DeviceDescr.h"
#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

class tDeviceCatalogue {
  public:
    // Builds every list from the catalogue rows.
    tDeviceCatalogue();

    // The one catalogue of the program, built on first use.
    static const tDeviceCatalogue& BuiltIn();

    // The list of a link kind; empty for itNone, which has no list, and for a
    // value that is no link kind.
    std::span<const tDeviceDescr> List(tInterfaceType_ kind) const;

    // Index of the description whose cable identifier equals `kabelKennung`
    // with blanks and control characters trimmed from both ends, compared
    // whole and case-sensitively; 0 ("UNDEF") when none matches.
    int FindIndex(tInterfaceType_ kind, std::string_view kabelKennung) const;

    // The description FindIndex names; nullptr only for a kind without a list.
    const tDeviceDescr* Find(tInterfaceType_ kind, std::string_view kabelKennung) const;

    // Entry `index` of a list; nullptr when there is no such entry (an index
    // from a station file is read without a range check).
    const tDeviceDescr* At(tInterfaceType_ kind, long long index) const;

  private:
    std::array<std::vector<tDeviceDescr>, itBThCom + 1> lists_;
};

// Trims what the cable identifiers are compared without: every character up
// to and including the blank, at both ends.
std::string_view TrimKabelKennung(std::string_view text);

}  // namespace quorix
