#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "probelib/UsbBus.h"

namespace quorix {

// The command channel of one probe: 32-byte frames out on bulk endpoint 0x02,
// 32-byte answers back on 0x83. A frame and its answer form one transaction;
// transactions of several threads on one probe are serialised so that no
// thread reads another's answer.
class ProbeLink {
  public:
    static constexpr std::uint8_t kCommandEndpoint = 0x02;
    static constexpr std::uint8_t kAnswerEndpoint = 0x83;
    static constexpr std::uint8_t kSampleEndpoint = 0x81;
    static constexpr unsigned kWriteTimeoutMs = 500;
    static constexpr unsigned kAnswerTimeoutMs = 2000;
    static constexpr std::size_t kBlockBytes = 24;
    static constexpr std::size_t kChunkBytes = 28;

    enum Command : std::uint8_t {
        kStart = 0x20,
        kStop = 0x21,
        kWriteHeader = 0x14,
        kReadBlock = 0x15,
        kWriteChunk = 0x16,
    };

    explicit ProbeLink(std::unique_ptr<UsbDevice> device) : device_(std::move(device)) {}

    UsbDevice& device() { return *device_; }

    // Sends command (at most 32 bytes, zero-padded) and reads one answer,
    // copying at most answer.size() bytes. Result: the answer's length, or
    // -9 on a transfer error.
    int transaction(std::span<const std::uint8_t> command, std::span<std::uint8_t> answer);
    // 24 bytes of flash at address: 0, -9, -6 (short answer), -1 (status).
    int readBlock(std::uint32_t address, std::span<std::uint8_t, kBlockBytes> out);
    // Writes data (length a multiple of 4) at address in 28-byte chunks.
    // written counts the data bytes sent. 0, -2, -1, -6, -9, -16.
    int writeBlock(std::span<const std::uint8_t> data, std::uint32_t address, std::string_view name,
                   std::size_t& written);

  private:
    std::unique_ptr<UsbDevice> device_;
    std::mutex transactionLock_;
};

}  // namespace quorix
