/*
 * Wraps one FTDI cable, addressed by its index in the bus's device list, over an FtBus interface.
 * Each call forwards to the bus with the stored handle and passes the status through record, which
 * keeps the last status in FT_IO_Status and, on failure, a readable text in FT_ERROR_TEXT. Serial
 * number and description are read at construction, and opening prefers the serial number. An
 * input-wake callback can be set at any time and is handed to the bus whenever the cable is or
 * becomes open. Transfer sizes are checked against kMaxTransfer before the bus sees them.
 */
#include "links/ftdi/FtDevice.h"

#include <algorithm>
#include <thread>

#include "foundation/DiagLog.h"

namespace quorix {

// Codes 1 to 7 and FT_NO_ACCESS get a suffix after the label. Any other status, success included,
// gives an empty text.
std::string FTErrorText(std::string_view label, std::int32_t status) {
    std::string_view suffix;
    switch (status) {
        case 1:
            suffix = " - Invalid Handle...";
            break;
        case 2:
            suffix = " - Device not Found....";
            break;
        case 3:
            suffix = " - Device not Opened...";
            break;
        case 4:
            suffix = " - General IO Error...";
            break;
        case 5:
            suffix = " - Insufficient Resources...";
            break;
        case 6:
            suffix = " - Invalid Parameter ...";
            break;
        case 7:
            suffix = " - Invalid COM-Port-Number ...";
            break;
        case FT_NO_ACCESS:
            suffix = " - No access (udev rule missing?)";
            break;
        default:
            return {};
    }
    std::string text(label);
    text += suffix;
    return text;
}

tFT_Device::tFT_Device(FtBus& bus, std::int32_t _LstDeviceIndex, std::int32_t _InBuffSize,
                       std::int32_t _OutBuffSize, Pause pause)
    : LstFTDeviceIndex(_LstDeviceIndex),
      PV_Device(static_cast<std::uint32_t>(_LstDeviceIndex)),
      InBuffSize(_InBuffSize),
      OutBuffSize(_OutBuffSize),
      bus_(bus),
      pause_(std::move(pause)) {
    // An empty pause falls back to sleeping, so Write_USB_Device_String_Bytewise can call pause_
    // without checking it; a caller may pass one that does not block.
    if (!pause_) pause_ = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    // Both listings run here so that Open_USB_Device can open by serial number. FT_IO_Status is
    // left holding the outcome of the description listing.
    GetFTDeviceSerialNo();
    GetFTDeviceDescription();
}

tFT_Device::~tFT_Device() {
    // Close_USB_Device clears FT_IsOpen before calling the bus, so a cable already closed, even by
    // a failed close, is not closed again here.
    if (FT_IsOpen) Close_USB_Device();
}

void tFT_Device::ErrorMessage(std::string_view ErrStr, std::int32_t PortStatus) {
    FT_ERROR_TEXT = FTErrorText(ErrStr, PortStatus);
}

// Every status is kept, but the error text changes only on failure, so FT_ERROR_TEXT still shows
// the last failure after later successes.
std::int32_t tFT_Device::record(std::string_view label, FtStatus status) {
    FT_IO_Status = status;
    if (status != FT_OK) ErrorMessage(label, status);
    return status;
}

std::int32_t tFT_Device::recordOpen(std::string_view label, FtStatus status, FtHandle handle) {
    if (status == FT_OK) {
        FT_HANDLE = handle;
        FT_IsOpen = true;
        // A wake callback set before the cable opened is registered on the new handle here.
        if (inputWake_) bus_.setInputWake(handle, inputWake_);
    }
    return record(label, status);
}

void tFT_Device::SetInputWake(FtBus::InputWake wake) {
    inputWake_ = std::move(wake);
    // The callback is stored in any case, so a later open registers it. While the cable is open,
    // the new one, even an empty one, goes to the bus at once.
    if (FT_IsOpen) bus_.setInputWake(FT_HANDLE, inputWake_);
}

std::int32_t tFT_Device::GetFTDeviceSerialNo() {
    std::string text;
    const FtStatus status = bus_.listByIndex(PV_Device, FtListField::SerialNumber, text);
    // FT_DeviceString keeps the raw listing text even on failure. The serial number is cleared on
    // failure, which makes Open_USB_Device fall back to the list index.
    FT_DeviceString = text;
    FT_DeviceSerialNo = status == FT_OK ? text : std::string();
    return record("GetFTDeviceSerialNo", status);
}

std::int32_t tFT_Device::GetFTDeviceDescription() {
    std::string text;
    const FtStatus status = bus_.listByIndex(PV_Device, FtListField::Description, text);
    FT_DeviceString = text;
    FT_DeviceDescription = status == FT_OK ? text : std::string();
    return record("GetFTDeviceDescription", status);
}

std::int32_t tFT_Device::GetFTDeviceInfoDetail() {
    FtDeviceInfo info;
    const FtStatus status = bus_.getDeviceInfoDetail(PV_Device, info);
    // Unlike the listings, a failure here leaves the stored serial number and description as they
    // were.
    if (status == FT_OK) {
        FT_DeviceSerialNo = info.serialNumber;
        FT_DeviceDescription = info.description;
    }
    return record("GetFTDeviceInfoDetail", status);
}

std::int32_t tFT_Device::Open_USB_Device() {
    FtHandle handle = 0;
    // With a known serial number the cable is opened by it; otherwise it is opened by its position
    // in the list.
    const FtStatus status = FT_DeviceSerialNo.empty()
                                ? bus_.open(PV_Device, handle)
                                : bus_.openEx(FT_DeviceSerialNo, FT_OPEN_BY_SERIAL_NUMBER, handle);
    return recordOpen("FT_Open", status, handle);
}

std::int32_t tFT_Device::Open_USB_Device_By_Serial_Number(std::string_view Serial_Number) {
    FtHandle handle = 0;
    // Longer texts are cut to kMaxTransfer characters before the bus sees them.
    const FtStatus status =
        bus_.openEx(Serial_Number.substr(0, kMaxTransfer), FT_OPEN_BY_SERIAL_NUMBER, handle);
    return recordOpen("Open_USB_Device_By_Serial_Number", status, handle);
}

std::int32_t tFT_Device::Open_USB_Device_By_Device_Description(std::string_view Device_Description) {
    FtHandle handle = 0;
    const FtStatus status =
        bus_.openEx(Device_Description.substr(0, kMaxTransfer), FT_OPEN_BY_DESCRIPTION, handle);
    return recordOpen("Open_USB_Device_By_Device_Description", status, handle);
}

std::int32_t tFT_Device::Close_USB_Device() {
    // Marked closed before the bus call, so a failed close still counts as closed.
    FT_IsOpen = false;
    const FtStatus status = bus_.close(FT_HANDLE);
    return record("FT_Close", status);
}

std::int32_t tFT_Device::Reset_USB_Device() {
    return record("FT_ResetDevice", bus_.resetDevice(FT_HANDLE));
}
std::int32_t tFT_Device::Purge_USB_Device_Out() {
    return record("FT_Purge TX", bus_.purge(FT_HANDLE, FT_PURGE_TX));
}
std::int32_t tFT_Device::Purge_USB_Device_In() {
    return record("FT_Purge RX", bus_.purge(FT_HANDLE, FT_PURGE_RX));
}
std::int32_t tFT_Device::Set_USB_Device_RTS() {
    return record("FT_SetRTS", bus_.setRts(FT_HANDLE));
}
std::int32_t tFT_Device::Clr_USB_Device_RTS() {
    return record("FT_ClrRTS", bus_.clrRts(FT_HANDLE));
}
std::int32_t tFT_Device::Set_USB_Device_DTR() {
    return record("FT_SetDTR", bus_.setDtr(FT_HANDLE));
}
std::int32_t tFT_Device::Clr_USB_Device_DTR() {
    return record("FT_ClrDTR", bus_.clrDtr(FT_HANDLE));
}

std::int32_t tFT_Device::Set_USB_Device_BaudRate(std::uint32_t Baud) {
    // The requested rate is stored even when the bus refuses it, and the data characteristics
    // below are handled the same way.
    FT_Current_Baud = Baud;
    return record("FT_SetBaudRate", bus_.setBaudRate(FT_HANDLE, Baud));
}

std::int32_t tFT_Device::Set_USB_Device_DataCharacteristics(std::uint8_t DataBits, std::uint8_t StopBits,
                                                            std::uint8_t Parity) {
    FT_Current_DataBits = DataBits;
    FT_Current_StopBits = StopBits;
    FT_Current_Parity = Parity;
    return record("FT_SetDataCharacteristics",
                  bus_.setDataCharacteristics(FT_HANDLE, DataBits, StopBits, Parity));
}

std::int32_t tFT_Device::Set_USB_Device_FlowControl() {
    return record("FT_SetFlowControl",
                  bus_.setFlowControl(FT_HANDLE, FT_Current_FlowControl, FT_XON_Value, FT_XOFF_Value));
}

std::int32_t tFT_Device::Get_USB_Device_ModemStatus(std::uint32_t& Modem_Status) {
    std::uint32_t status = 0;
    const FtStatus result = bus_.getModemStatus(FT_HANDLE, status);
    // Both outputs are written even on failure, holding whatever the bus left in status, which
    // starts at 0.
    FT_Modem_Status = status;
    Modem_Status = status;
    return record("FT_GetModemStatus", result);
}

std::int32_t tFT_Device::Set_USB_Device_Chars() {
    return record("FT_SetChars",
                  bus_.setChars(FT_HANDLE, FT_EVENT_Value, FT_Event_On, FT_ERROR_Value, FT_Error_On));
}

std::int32_t tFT_Device::Set_USB_Device_TimeOuts(std::uint32_t ReadTimeOut, std::uint32_t WriteTimeOut) {
    return record("FT_SetTimeouts", bus_.setTimeouts(FT_HANDLE, ReadTimeOut, WriteTimeOut));
}

std::int32_t tFT_Device::Get_USB_Device_QueueStatus() {
    std::uint32_t bytes = 0;
    const FtStatus status = bus_.getQueueStatus(FT_HANDLE, bytes);
    // FT_Q_Bytes is updated even on failure, so the transceiver's readInput checks the status
    // before trusting the count.
    FT_Q_Bytes = bytes;
    return record("FT_GetQueueStatus", status);
}

std::int32_t tFT_Device::Write_USB_Device_Buffer(std::int32_t Write_Count,
                                                 std::span<const std::uint8_t> OutArr) {
    // A count beyond the transfer buffer or beyond the bytes given is refused
    // instead of reading past them.
    if (Write_Count < 0 || Write_Count > kMaxTransfer + 1 ||
        static_cast<std::size_t>(Write_Count) > OutArr.size()) {
        record("FT_Write", FT_INVALID_PARAMETER);
        // A refused write returns 0 and leaves FT_IO_Status at FT_INVALID_PARAMETER.
        return 0;
    }
    std::uint32_t written = 0;
    record("FT_Write", bus_.write(FT_HANDLE, OutArr.first(static_cast<std::size_t>(Write_Count)), written));
    return static_cast<std::int32_t>(written);
}

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    // Views the text's bytes as unsigned without copying; the span is valid only while the text
    // lives.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string outLine(std::string_view text) {
    std::string line = "FTDI-OUT \"";
    line += text;
    line += '"';
    return line;
}

}  // namespace

std::int32_t tFT_Device::Write_USB_Device_String(std::string_view OutStr) {
    std::int32_t written = 0;
    // A text longer than kMaxTransfer is refused and nothing is written. The diagnostic line below
    // is added either way.
    if (OutStr.size() > std::size_t{kMaxTransfer})
        record("FT_Write", FT_INVALID_PARAMETER);
    else
        written = Write_USB_Device_Buffer(static_cast<std::int32_t>(OutStr.size()), bytesOf(OutStr));
    FrmDiag().Add(outLine(OutStr));
    return written;
}

std::int32_t tFT_Device::Write_USB_Device_String_Bytewise(std::string_view OutStr) {
    std::int32_t written = 0;
    for (std::size_t i = 0; i < OutStr.size(); ++i) {
        written = Write_USB_Device_Buffer(1, bytesOf(OutStr.substr(i, 1)));
        // The pause follows every byte, the last one included, so n bytes take n times
        // kBytewisePause.
        pause_(kBytewisePause);
        // The first failed or short write ends the loop and makes the result 0.
        if (FT_IO_Status != FT_OK || written != 1) {
            written = 0;
            break;
        }
    }
    FrmDiag().Add(outLine(OutStr));
    return written;
}

std::int32_t tFT_Device::readBytes(std::int32_t count, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // Uses the same range as writes; an out-of-range count yields an empty vector and 0.
    if (count < 0 || count > kMaxTransfer + 1) {
        record("FT_Read", FT_INVALID_PARAMETER);
        return 0;
    }
    bytes.resize(static_cast<std::size_t>(count));
    std::uint32_t got = 0;
    const FtStatus status = bus_.read(FT_HANDLE, bytes, got);
    // Shrinks to what the bus delivered; on failure nothing read is kept.
    bytes.resize(status == FT_OK ? got : 0);
    record("FT_Read", status);
    return static_cast<std::int32_t>(bytes.size());
}

std::int32_t tFT_Device::Read_USB_Device_Buffer(std::int32_t Read_Count, std::vector<std::uint8_t>& InArr) {
    return readBytes(Read_Count, InArr);
}

std::int32_t tFT_Device::Read_USB_Device_String(std::int32_t Read_Count, std::string& InStr) {
    InStr.clear();
    std::vector<std::uint8_t> bytes;
    const std::int32_t n = readBytes(Read_Count, bytes);
    InStr.reserve(bytes.size());
    // Zero bytes become blanks, so the string holds no embedded NUL: the bytes 'A', 0, 'B' give "A
    // B".
    for (std::uint8_t b : bytes) InStr += b == 0 ? ' ' : static_cast<char>(b);
    return n;
}

std::int32_t tFT_Device::GetBitMode(std::uint8_t& DigByte) {
    std::uint8_t pins = 0;
    const FtStatus status = bus_.getBitMode(FT_HANDLE, pins);
    DigByte = pins;
    return record("FT_GetBitMode", status);
}

std::int32_t tFT_Device::GetComPortNumber(std::int32_t& ComPortNumber) {
    std::int32_t number = -1;
    const FtStatus status = bus_.getComPortNumber(FT_HANDLE, number);
    ComPortNumber = number;
    // The status is stored without record, so FT_ERROR_TEXT is left untouched.
    FT_IO_Status = status;
    // A successful call that reports no number (left at -1 or negative) returns kNoComPortStatus
    // instead of FT_OK.
    if (status == FT_OK && number < 0) return kNoComPortStatus;
    return status;
}

}  // namespace quorix
