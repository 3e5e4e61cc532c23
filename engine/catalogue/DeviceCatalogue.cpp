/*
 * Builds one description list per link kind, each headed by the UNDEF description, and answers
 * lookups on those lists. Wired kinds take every row of their own table; the radio kinds share one
 * table and filter it by Kind. List rejects a number outside the enumeration, and FindIndex and At
 * both go through List. As a result, Find yields UNDEF when nothing matches, and nullptr only for
 * itNone, whose list stays empty.
 */
#include "engine/catalogue/DeviceCatalogue.h"

#include "engine/catalogue/CatalogueRow.h"
#include "foundation/Trim.h"

namespace quorix {

namespace {

std::vector<tDeviceDescr> StartList() {
    std::vector<tDeviceDescr> list;
    list.emplace_back(MakeUndefDescr());
    return list;
}

std::vector<tDeviceDescr> WiredList(std::span<const CatalogueRow> rows) {
    auto list = StartList();
    for (const auto& row : rows) list.emplace_back(MakeDescr(row));
    return list;
}

}  // namespace

std::string_view TrimKabelKennung(std::string_view text) {
    return TrimControlsAndSpaces(text);
}

tDeviceCatalogue::tDeviceCatalogue() {
    lists_[itFTD2USB] = WiredList(FtdiCatalogueRows());
    lists_[itRS232] = WiredList(Rs232CatalogueRows());
    // A radio row lands only in the list its Kind names, keeping table order after that list's
    // UNDEF entry.
    for (const auto kind : {itANT_, itZorvUSB, itFM2, itBlueDat, itSteute}) {
        lists_[kind] = StartList();
        for (const auto& row : RadioCatalogueRows())
            if (row.Kind == kind) lists_[kind].emplace_back(MakeDescr(row));
    }
    lists_[itBThCom] = WiredList(BluetoothCatalogueRows());
}

const tDeviceCatalogue& tDeviceCatalogue::BuiltIn() {
    static const tDeviceCatalogue catalogue;
    return catalogue;
}

std::span<const tDeviceDescr> tDeviceCatalogue::List(tInterfaceType_ kind) const {
    if (!IsMemberOrdinal<tInterfaceType_>(kind)) return {};
    return lists_[kind];
}

int tDeviceCatalogue::FindIndex(tInterfaceType_ kind, std::string_view kabelKennung) const {
    const auto list = List(kind);
    const auto wanted = TrimKabelKennung(kabelKennung);
    // The search starts at 1 so UNDEF is never matched; only the search text is trimmed, and
    // stored identifiers are compared as they are.
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].Data.KabelKennung == wanted) return static_cast<int>(i);
    return 0;
}

const tDeviceDescr* tDeviceCatalogue::Find(tInterfaceType_ kind, std::string_view kabelKennung) const {
    return At(kind, FindIndex(kind, kabelKennung));
}

const tDeviceDescr* tDeviceCatalogue::At(tInterfaceType_ kind, long long index) const {
    const auto list = List(kind);
    // With 8 RS-232 rows the list has 9 entries, so index 9 or -1 gives nullptr.
    if (index < 0 || index >= static_cast<long long>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

}  // namespace quorix
