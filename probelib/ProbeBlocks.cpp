/*
 * Reads and builds the probe's CONF and CORR text blocks. Each has a header of a four-character
 * marker, the text length and the CRC-32 of the text, both little-endian, followed by the text.
 * The builders lay out these bytes in a zeroed vector sized by probeBlockSize. readProbeTextBlock
 * reads the header through ProbeLink, then the text one link block at a time, and checks the CRC.
 * The configuration block also carries a serial-number string descriptor in front of its header.
 */
#include "probelib/ProbeBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "probelib/Crc32.h"
#include "probelib/ProbeFlash.h"
#include "probelib/Zelbrin.h"

namespace quorix {

namespace {

std::uint32_t getLe32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void putLe32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t textCrc(std::string_view text) {
    return crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Marker, length and CRC followed by the text.
void putHeaderAndText(std::vector<std::uint8_t>& block, std::size_t at, std::string_view marker,
                      std::string_view text) {
    // Copies exactly four bytes of marker, so marker must hold at least four characters; both
    // callers pass four-letter literals.
    std::memcpy(block.data() + at, marker.data(), 4);
    putLe32(block.data() + at + 4, static_cast<std::uint32_t>(text.size()));
    putLe32(block.data() + at + 8, textCrc(text));
    std::memcpy(block.data() + at + 12, text.data(), text.size());
}

}  // namespace

int readProbeTextBlock(ProbeLink& link, ProbeTextBlock block, std::span<char> buffer, int& length) {
    const bool config = block == ProbeTextBlock::kConfig;
    std::array<std::uint8_t, ProbeLink::kBlockBytes> bytes{};
    if (config) link.readBlock(kConfigBlockAddress, bytes);  // the serial descriptor; only read, not used
    int rc = link.readBlock(config ? kConfigHeaderAddress : kCorrectionBlockAddress, bytes);
    if (rc != QZV_OK) return rc;
    if (std::memcmp(bytes.data(), config ? "CONF" : "CORR", 4) != 0) return QZV_ERR_FAILED;
    const std::uint32_t stored = getLe32(bytes.data() + 4);
    const std::uint32_t storedCrc = getLe32(bytes.data() + 8);
    // The cap is the smaller of the caller's buffer and the block kind's maximum, so a claimed
    // length beyond it can neither overrun buffer nor read past the block.
    const std::size_t limit = std::min(buffer.size(), config ? kMaxConfigText : kMaxCorrectionText);
    const bool tooLong = stored > limit;
    const std::size_t wanted = tooLong ? limit : stored;
    length = static_cast<int>(wanted);

    const std::uint32_t textAddress = config ? kConfigTextAddress : kCorrectionTextAddress;
    int result = QZV_OK;
    // Whole link blocks are read from textAddress onward; only the part still wanted is copied
    // from the last one. For example, with 64-byte blocks and 100 wanted, it copies 64 and then
    // 36.
    for (std::size_t done = 0; done < wanted; done += ProbeLink::kBlockBytes) {
        result = link.readBlock(textAddress + static_cast<std::uint32_t>(done), bytes);
        if (result != QZV_OK) break;
        std::size_t n = std::min(ProbeLink::kBlockBytes, wanted - done);
        std::memcpy(buffer.data() + done, bytes.data(), n);
    }
    // A capped text cannot be checked, since the stored CRC covers the full stored length, so -6
    // comes before the comparison.
    if (tooLong) return QZV_ERR_SHORT_ANSWER;
    if (textCrc({buffer.data(), wanted}) != storedCrc) return QZV_ERR_CRC;
    return result;
}

std::vector<std::uint8_t> buildProbeConfigBlock(std::string_view text, std::string_view serial) {
    // The descriptor's first byte is its total size: 2 header bytes plus 2 per character, e.g. 24
    // for 11 characters. Each character goes in the low byte of its 16-bit unit, and the high
    // bytes stay zero.
    serial = serial.substr(0, 11);
    std::vector<std::uint8_t> block(probeBlockSize(kConfigHeaderBytes, text.size()), 0);
    block[0] = static_cast<std::uint8_t>(2 + 2 * serial.size());
    block[1] = 3;  // string descriptor
    for (std::size_t i = 0; i < serial.size(); ++i) block[2 + 2 * i] = static_cast<std::uint8_t>(serial[i]);
    // The header is placed at its flash address relative to the start of the block, so the
    // descriptor fills the bytes in front of it.
    putHeaderAndText(block, kConfigHeaderAddress - kConfigBlockAddress, "CONF", text);
    return block;
}

std::vector<std::uint8_t> buildProbeCorrectionBlock(std::string_view text) {
    std::vector<std::uint8_t> block(probeBlockSize(kCorrectionHeaderBytes, text.size()), 0);
    putHeaderAndText(block, 0, "CORR", text);
    return block;
}

}  // namespace quorix
