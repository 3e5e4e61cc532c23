// PORTS.INI as the serial component reads it: any bytes in the data folder's
// file. Only COM numbers 1..256 and absolute paths enter the map, and reading
// leaves the file as it was.

#include <cstdint>
#include <string>

#include "foundation/DiagLog.h"
#include "fuzz/FuzzFile.h"
#include "links/serial/ComPortMapFile.h"

using namespace quorix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::FuzzFolder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = folder.Write("PORTS.INI", bytes);

    ComPortMap map;
    QUORIX_FUZZ_CHECK(LoadComPortMap(map, folder.path()));
    for (const auto& [com, path] : map.entries()) {
        QUORIX_FUZZ_CHECK(com >= 1 && com <= ComPortMap::kMaxComNumber);
        QUORIX_FUZZ_CHECK(!path.empty() && path.front() == '/');
        QUORIX_FUZZ_CHECK(map.pathOf(com) == path);
    }
    QUORIX_FUZZ_CHECK(fuzz::FuzzFolder::Read(file) == bytes);
    (void)FrmDiag().takeWindowLines();
    return 0;
}
