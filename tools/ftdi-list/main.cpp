// Lists the FTDI cables through libftdi1, one line per chip interface:
// index, serial number and description as the program will see them.

#include <cstdio>
#include <string>

#include "platform/ftdi/LibFtdiBus.h"

int main() {
    quorix::LibFtdiBus bus;
    std::uint32_t count = 0;
    const quorix::FtStatus status = bus.listNumber(count);
    if (status != quorix::FT_OK) {
        std::fprintf(stderr, "quorix-ftdi-list: counting failed: %s\n", quorix::ftStatusName(status).c_str());
        return 1;
    }
    std::printf("%u FTDI device%s\n", count, count == 1 ? "" : "s");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string serial, description;
        const quorix::FtStatus s1 = bus.listByIndex(i, quorix::FtListField::SerialNumber, serial);
        const quorix::FtStatus s2 = bus.listByIndex(i, quorix::FtListField::Description, description);
        if (s1 != quorix::FT_OK || s2 != quorix::FT_OK) {
            // Usually missing access rights: see the udev rule in docs/ftdi.md.
            std::printf("%u\t(unreadable: %s)\n", i,
                        quorix::ftStatusName(s1 != quorix::FT_OK ? s1 : s2).c_str());
            continue;
        }
        std::printf("%u\t%s\t%s\n", i, serial.c_str(), description.c_str());
    }
    return 0;
}
