#pragma once

#include <memory>

#include "platform/ftdi/FtBus.h"

namespace quorix {

// The FTDI driver on libftdi1 (over libusb-1.0) for real cables.
//
// - Listing finds every USB device of vendor 0x0403 and gives one entry per
//   chip interface; a chip with several interfaces lists each with " A",
//   " B", ... behind its description and "A", "B", ... behind its serial
//   number, so every entry has a serial number of its own to open it by.
// - Opening detaches the kernel's serial driver from the interface and gives
//   it back when the handle is closed.
// - The chip cannot tell how many bytes it holds, so every handle keeps its
//   own receive buffer, filled by bulk-in transfers kept submitted on the
//   chip (one libusb event thread serves every open cable): the queue status
//   tells what has arrived, and a read takes from it and waits for the rest
//   until the read timeout. The modem status comes from the status bytes of
//   the chip's latest packet. The input wake-up is called when data came,
//   the modem lines changed or the cable failed (pulled out); from then on
//   the queue status and reads report FT_IO_ERROR.
// - Linux gives a cable opened here no COM port name: getComPortNumber
//   reports kComPortNumber for every cable, the same value on every call, so
//   a watch that reopens a cable whose number changed never fires.
// - A device whose node this user may not open (no udev rule, not in its
//   group) lists with FT_NO_ACCESS, so callers need not retry it.
// - A read timeout of 0 returns what has arrived without waiting; a write
//   timeout of 0 means kDefaultWriteTimeoutMs, so no call waits unbounded.
class LibFtdiBus final : public FtBus {
  public:
    static constexpr std::int32_t kComPortNumber = 0;
    static constexpr std::uint32_t kDefaultWriteTimeoutMs = 5000;

    LibFtdiBus();
    ~LibFtdiBus() override;
    LibFtdiBus(const LibFtdiBus&) = delete;
    LibFtdiBus& operator=(const LibFtdiBus&) = delete;

    FtStatus listNumber(std::uint32_t& count) override;
    FtStatus listByIndex(std::uint32_t index, FtListField field, std::string& text) override;
    FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceInfo& info) override;
    FtStatus open(std::uint32_t index, FtHandle& handle) override;
    FtStatus openEx(std::string_view arg, std::uint32_t flags, FtHandle& handle) override;
    FtStatus close(FtHandle handle) override;
    FtStatus resetDevice(FtHandle handle) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus setRts(FtHandle handle) override;
    FtStatus clrRts(FtHandle handle) override;
    FtStatus setDtr(FtHandle handle) override;
    FtStatus clrDtr(FtHandle handle) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                            std::uint8_t xoff) override;
    FtStatus setChars(FtHandle handle, std::uint8_t eventChar, bool eventEnabled, std::uint8_t errorChar,
                      bool errorEnabled) override;
    FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) override;
    FtStatus getLatencyTimer(FtHandle handle, std::uint8_t& ms) override;
    FtStatus getModemStatus(FtHandle handle, std::uint32_t& status) override;
    FtStatus getBitMode(FtHandle handle, std::uint8_t& pins) override;
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t& rxBytes) override;
    FtStatus write(FtHandle handle, std::span<const std::uint8_t> bytes, std::uint32_t& written) override;
    FtStatus read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& got) override;
    FtStatus getComPortNumber(FtHandle handle, std::int32_t& number) override;
    FtStatus setInputWake(FtHandle handle, InputWake wake) override;
    bool wakesOnInput() const override { return true; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What kind of libftdi1 call a return code came from.
enum class LibFtdiCall { Open, Transfer, Control };

// The status for a libftdi1 return code: 0 and above is FT_OK. Opening fails
// with FT_DEVICE_NOT_OPENED when the device cannot be opened or claimed (no
// access, or another program has it); a failed data transfer is FT_IO_ERROR
// except for a write timeout, which is FT_OK with fewer bytes written; a
// failed control request is FT_IO_ERROR.
FtStatus libFtdiStatus(LibFtdiCall call, int rc);

// The process-wide libftdi1 bus that the program uses for real cables.
FtBus& systemFtBus();

}  // namespace quorix
