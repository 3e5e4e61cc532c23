/*
 * Builds the probe's command transactions and the flash reads and writes that use them. A
 * transaction sends one zero-padded 32-byte frame and reads one answer under the link's lock.
 * Multi-byte fields in frames are big-endian. readBlock uses one transaction. writeBlock uses a
 * header transaction and then one transaction per 28-byte chunk, and checks each answer's status
 * byte before going on.
 */
#include "probelib/ProbeLink.h"

#include <algorithm>

#include "probelib/ProbeFlash.h"
#include "probelib/Zelbrin.h"

namespace quorix {

namespace {

// Keeps only the low 24 bits, most significant byte first: 0x012345 becomes 01 23 45.
void put24(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 16);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    put24(at + 1, v);
}

std::uint32_t get24(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(at[0]) << 16) | (static_cast<std::uint32_t>(at[1]) << 8) | at[2];
}

}  // namespace

int ProbeLink::transaction(std::span<const std::uint8_t> command, std::span<std::uint8_t> answer) {
    std::array<std::uint8_t, 32> frame{};
    // A longer command is cut to 32 bytes. A shorter one is followed by zeros, because the frame
    // is value-initialised.
    std::copy_n(command.begin(), std::min(command.size(), frame.size()), frame.begin());
    std::array<std::uint8_t, 32> reply{};
    // The lock spans both the write and the read, so that each answer is paired with its own
    // command.
    std::lock_guard lock(transactionLock_);
    int sent = device_->bulkWrite(kCommandEndpoint, frame, kWriteTimeoutMs);
    // A partial write counts as a transfer error, the same as a failed one.
    if (sent != static_cast<int>(frame.size())) return QZV_ERR_TRANSFER;
    int got = device_->bulkRead(kAnswerEndpoint, reply, kAnswerTimeoutMs);
    if (got < 0) return QZV_ERR_TRANSFER;
    got = std::min(got, static_cast<int>(reply.size()));
    // The returned length is the device's length, even when the caller's answer span took fewer
    // bytes.
    std::copy_n(reply.begin(), std::min(static_cast<std::size_t>(got), answer.size()), answer.begin());
    return got;
}

int ProbeLink::readBlock(std::uint32_t address, std::span<std::uint8_t, kBlockBytes> out) {
    // The command byte is at 0 and the address at 4..7. In the answer, the status is at 0 and the
    // 24 data bytes are at 8..31.
    std::array<std::uint8_t, 32> command{kReadBlock};
    put32(command.data() + 4, address);
    std::array<std::uint8_t, 32> answer{};
    int got = transaction(command, answer);
    if (got < 0) return got;
    if (got < 32) return QZV_ERR_SHORT_ANSWER;
    if (answer[0] != 0) return QZV_ERR_FAILED;
    std::copy_n(answer.begin() + 8, kBlockBytes, out.begin());
    return QZV_OK;
}

int ProbeLink::writeBlock(std::span<const std::uint8_t> data, std::uint32_t address, std::string_view name,
                          std::size_t& written) {
    written = 0;
    if (address % 4 != 0 || data.size() % 4 != 0) return QZV_ERR_INVALID_ARGUMENT;
    // The chunk count is rounded up. For 60 bytes, (60+27)/28 gives 3 chunks of 28, 28 and 4
    // bytes.
    const std::size_t chunks = (data.size() + kChunkBytes - 1) / kChunkBytes;
    std::array<std::uint8_t, 32> header{kWriteHeader};
    put24(header.data() + 1, static_cast<std::uint32_t>(chunks));
    put32(header.data() + 4, address);
    put32(header.data() + 8, static_cast<std::uint32_t>(data.size()));
    // The name fills at most bytes 12..31. A shorter name leaves zeros after it.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 20), header.begin() + 12);
    std::array<std::uint8_t, 32> answer{};
    int got = transaction(header, answer);
    if (got < 0) return got;
    if (got < 32) return QZV_ERR_SHORT_ANSWER;
    if (answer[0] != 0)
        return answer[0] == 2 && address == kConfigBlockAddress ? QZV_ERR_CONFIG_REFUSED : QZV_ERR_FAILED;
    for (std::size_t k = 1; k <= chunks; ++k) {
        std::array<std::uint8_t, 32> chunk{kWriteChunk};
        // Chunk numbers start at 1, and each answer must echo the same number.
        put24(chunk.data() + 1, static_cast<std::uint32_t>(k));
        std::size_t from = (k - 1) * kChunkBytes;
        std::size_t count = std::min(kChunkBytes, data.size() - from);
        std::copy_n(data.begin() + from, count, chunk.begin() + 4);
        // The count grows before the answer is checked, so after a failure it includes the failed
        // chunk.
        written += count;
        got = transaction(chunk, answer);
        if (got < 0) return got;
        if (got < 32) return QZV_ERR_SHORT_ANSWER;
        if (answer[0] != 0 || get24(answer.data() + 1) != k) return QZV_ERR_FAILED;
    }
    return QZV_OK;
}

}  // namespace quorix
