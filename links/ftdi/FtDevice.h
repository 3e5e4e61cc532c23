#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "links/common/DeviceLink.h"
#include "platform/ftdi/FtBus.h"

namespace quorix {

// The text of a failed FTDI call: `label` and the suffix of the status; empty
// for 0 and for any status without a text of its own.
std::string FTErrorText(std::string_view label, std::int32_t status);

// One FTDI cable or FM2 transceiver chip. Every method wraps one driver call,
// keeps its status in FT_IO_Status and, when it failed, the label and status
// text in FT_ERROR_TEXT; the caller decides what to show. No thread and no
// lock: one user at a time (the device's worker or the transceiver's worker).
class tFT_Device : public tDeviceLink {
  public:
    // The view a device record has of its cable.
    int LinkListIndex() const override { return LstFTDeviceIndex; }
    std::string SerialNumber() const override { return FT_DeviceSerialNo; }
    std::string DescriptionText() const override { return FT_DeviceDescription; }
    void SetGlobalLstDeviceIndex(int index) override { Global_LstDeviceIndex = index; }

    // Texts written or read are at most this long (the driver buffers hold
    // one byte more for a terminating 0).
    static constexpr int kMaxTransfer = 32767;
    static constexpr auto kBytewisePause = std::chrono::milliseconds(10);
    // What GetComPortNumber returns for a cable without a COM port.
    static constexpr std::int32_t kNoComPortStatus = 7;

    // How the byte-wise write pauses between bytes; a sleep unless a test
    // records the pauses instead.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // Reads serial number and description at once; FT_IO_Status ends as the
    // status of the description read.
    tFT_Device(FtBus& bus, std::int32_t _LstDeviceIndex, std::int32_t _InBuffSize, std::int32_t _OutBuffSize,
               Pause pause = {});
    // Closes the device when it is open.
    ~tFT_Device() override;
    tFT_Device(const tFT_Device&) = delete;
    tFT_Device& operator=(const tFT_Device&) = delete;

    std::int32_t LstFTDeviceIndex;
    std::int32_t Global_LstDeviceIndex = -1;  // set by the device engine
    bool FT_IsOpen = false;
    FtHandle FT_HANDLE = 0;
    std::uint32_t PV_Device;
    std::string FT_DeviceSerialNo;     // single-byte text
    std::string FT_DeviceDescription;  // single-byte text
    std::int32_t InBuffSize;
    std::int32_t OutBuffSize;
    std::int32_t FT_TimeOut_Count = 0;
    std::int32_t FT_All_Bytes_Received = 0;
    std::int32_t FT_IO_Status = FT_OK;
    std::string FT_ERROR_TEXT;
    std::uint32_t FT_Current_Baud = 0;
    std::uint8_t FT_Current_DataBits = 0;
    std::uint8_t FT_Current_StopBits = 0;
    std::uint8_t FT_Current_Parity = 0;
    std::uint16_t FT_Current_FlowControl = 0;
    bool FT_RTS_On = false;
    bool FT_DTR_On = false;
    bool FT_Event_On = false;
    bool FT_Error_On = false;
    std::uint8_t FT_XON_Value = 17;
    std::uint8_t FT_XOFF_Value = 19;
    std::uint8_t FT_EVENT_Value = 0;
    std::uint8_t FT_ERROR_Value = 0;
    std::uint32_t FT_Modem_Status = 0;
    std::uint32_t FT_Q_Bytes = 0;
    // What the device's last read left in the receive queue (a read takes
    // at most one buffer's worth). The bus wakes the user only for new
    // bytes, so the user must come back for these by itself. Its worker's.
    std::uint32_t BytesLeftAfterRead = 0;
    std::string FT_DeviceString;

    std::int32_t GetFTDeviceSerialNo();
    std::int32_t GetFTDeviceDescription();
    std::int32_t GetFTDeviceInfoDetail();

    // Opens the cable by the serial number read at enumeration, so a cable
    // plugged or unplugged since then cannot shift it onto another one; by
    // index only when the cable reported no serial number.
    std::int32_t Open_USB_Device();
    std::int32_t Open_USB_Device_By_Serial_Number(std::string_view Serial_Number);
    std::int32_t Open_USB_Device_By_Device_Description(std::string_view Device_Description);
    std::int32_t Close_USB_Device();
    std::int32_t Reset_USB_Device();
    std::int32_t Purge_USB_Device_Out();
    std::int32_t Purge_USB_Device_In();

    std::int32_t Set_USB_Device_RTS();
    std::int32_t Clr_USB_Device_RTS();
    std::int32_t Set_USB_Device_DTR();
    std::int32_t Clr_USB_Device_DTR();
    std::int32_t Set_USB_Device_BaudRate(std::uint32_t Baud);
    std::int32_t Set_USB_Device_DataCharacteristics(std::uint8_t DataBits, std::uint8_t StopBits,
                                                    std::uint8_t Parity);
    std::int32_t Set_USB_Device_FlowControl();
    std::int32_t Get_USB_Device_ModemStatus(std::uint32_t& Modem_Status);
    std::int32_t Set_USB_Device_Chars();
    std::int32_t Set_USB_Device_TimeOuts(std::uint32_t ReadTimeOut, std::uint32_t WriteTimeOut);
    std::int32_t Get_USB_Device_QueueStatus();

    // Results: bytes written.
    std::int32_t Write_USB_Device_Buffer(std::int32_t Write_Count, std::span<const std::uint8_t> OutArr);
    std::int32_t Write_USB_Device_String(std::string_view OutStr);
    // One byte per write, each followed by a pause. Stops at the first byte
    // that does not go out and returns 0 then (FT_IO_Status keeps that
    // write's status): the rest of a command whose byte was lost would only
    // confuse the gauge.
    std::int32_t Write_USB_Device_String_Bytewise(std::string_view OutStr);

    // Results: bytes read. The string read turns every 0 byte into a blank.
    std::int32_t Read_USB_Device_Buffer(std::int32_t Read_Count, std::vector<std::uint8_t>& InArr);
    std::int32_t Read_USB_Device_String(std::int32_t Read_Count, std::string& InStr);

    // The instantaneous state of the data pins.
    std::int32_t GetBitMode(std::uint8_t& DigByte);
    // 7 when the call succeeds but the cable has no COM port (negative number).
    std::int32_t GetComPortNumber(std::int32_t& ComPortNumber);

    void ErrorMessage(std::string_view ErrStr, std::int32_t PortStatus);

    // Who is woken when bytes come in or the modem lines change (the bus's
    // input wake-up), kept across closes and reopens; empty: nobody. Once it
    // returns, an old one is no longer called. Only a wake-up may be done
    // in it, no call of this cable.
    void SetInputWake(FtBus::InputWake wake);
    // Whether that wake-up comes; otherwise the user has to keep looking.
    bool WakesOnInput() const { return bus_.wakesOnInput(); }

  private:
    // Stores the status of a call and, when it failed, its text.
    std::int32_t record(std::string_view label, FtStatus status);
    // Records an open call; an opened cable keeps its handle.
    std::int32_t recordOpen(std::string_view label, FtStatus status, FtHandle handle);
    std::int32_t readBytes(std::int32_t count, std::vector<std::uint8_t>& bytes);

    FtBus& bus_;
    Pause pause_;
    FtBus::InputWake inputWake_;
};

}  // namespace quorix
