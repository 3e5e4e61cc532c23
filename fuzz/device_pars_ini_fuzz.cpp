// DevicePars.INI as the catalogue reads it: any bytes in the installation's
// file. The lists come out sorted so that every name is found, waits are not
// negative, and the file is never written.

#include <cstdint>
#include <string>

#include "engine/catalogue/AsciiTextCompare.h"
#include "engine/catalogue/DeviceParsIni.h"
#include "foundation/DiagLog.h"
#include "fuzz/FuzzFile.h"

using namespace quorix;

namespace {

void CheckList(const tDeviceParsList& list) {
    const auto entries = list.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) QUORIX_FUZZ_CHECK(AsciiCompareText(entries[i - 1].Name, entries[i].Name) <= 0);
        const tDeviceParsEntry* found = list.Find(entries[i].Name);
        QUORIX_FUZZ_CHECK(found != nullptr && AsciiCompareText(found->Name, entries[i].Name) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::FuzzFolder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = folder.Write("DevicePars.INI", bytes);

    tDevicePars pars;
    QUORIX_FUZZ_CHECK(pars.ReadFromIni(file));
    for (const tDeviceParsList* list : {&pars.LstAnswerWait, &pars.LstStartStop, &pars.LstKeybdColRow,
                                        &pars.LstNoRequest, &pars.LstPartNumbers})
        CheckList(*list);
    for (const tDeviceParsEntry& e : pars.LstAnswerWait.Entries()) {
        QUORIX_FUZZ_CHECK(e.Value >= 0);
        QUORIX_FUZZ_CHECK(pars.AnswerWaitMs(e.Name).has_value());
    }
    for (const tDeviceParsEntry& e : pars.LstPartNumbers.Entries())
        QUORIX_FUZZ_CHECK(pars.PartNumber(e.Name) == pars.LstPartNumbers.Find(e.Name)->Value);
    QUORIX_FUZZ_CHECK(fuzz::FuzzFolder::Read(file) == bytes);
    (void)FrmDiag().takeWindowLines();
    return 0;
}
