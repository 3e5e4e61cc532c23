/*
 * Sets one port's bit in place in the hex text. It refuses ports below 1, bytes past the end,
 * characters that are not hex digits and bits already set.
 */
#include "engine/devicelinks/ComDbText.h"

#include <cstddef>

namespace quorix {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool ComDbMarkPort(std::string& comDb, int port) {
    if (port < 1) return false;
    const auto byteIndex = static_cast<std::size_t>((port - 1) / 8);
    const int mask = 1 << ((port - 1) % 8);
    // Each byte takes three characters, two digits and a comma. For port 10: byte 1, mask 2,
    // digits at positions 3 and 4.
    const std::size_t pos = byteIndex * 3;
    if (pos + 1 >= comDb.size()) return false;
    const int high = hexValue(comDb[pos]);
    const int low = hexValue(comDb[pos + 1]);
    if (high < 0 || low < 0) return false;
    const int byte = high * 16 + low;
    if ((byte & mask) != 0) return false;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int marked = byte | mask;
    comDb[pos] = kDigits[marked / 16];
    comDb[pos + 1] = kDigits[marked % 16];
    return true;
}

}  // namespace quorix
