// The exported C functions. Each loaded copy of the library has its own
// session, which is how one process drives several sticks through an
// interface without a stick handle.
#include <cstdint>
#include <cstring>

#include "platform/ant/AntApi.h"
#include "platform/ant/AntStickSettings.h"
#include "platform/ant/stick/AntStickSession.h"

// extern "C" keeps the names unmangled and default visibility exports them even when the build
// hides symbols, so a caller can bind each function by its plain name.
#define QUORIX_ANT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using quorix::AntStickSession;
using quorix::AntStickSettings;

// Destroyed when the library is unloaded: the destructor ends the reader
// thread before its code goes away.
AntStickSession g_session;

// Command ids handed to g_session.send, which frames each one together with its data bytes through
// encodeAntFrame.
constexpr std::uint8_t kMsgUnassignChannel = 0x41;
constexpr std::uint8_t kMsgAssignChannel = 0x42;
constexpr std::uint8_t kMsgChannelPeriod = 0x43;
constexpr std::uint8_t kMsgChannelRfFreq = 0x45;
constexpr std::uint8_t kMsgNetworkKey = 0x46;
constexpr std::uint8_t kMsgOpenChannel = 0x4B;
constexpr std::uint8_t kMsgCloseChannel = 0x4C;
constexpr std::uint8_t kMsgRequest = 0x4D;
constexpr std::uint8_t kMsgBroadcastData = 0x4E;
constexpr std::uint8_t kMsgAcknowledgedData = 0x4F;
constexpr std::uint8_t kMsgChannelId = 0x51;

// N is deduced from the argument, so a brace list such as {ucChannel, ucChannelType, ucNetwork}
// becomes an array of exactly that many bytes, and exactly that many are sent (three here).
template <std::size_t N>
bool sendMessage(std::uint8_t id, const std::uint8_t (&data)[N]) {
    return g_session.send(id, std::span<const std::uint8_t>(data, N));
}

// The payload must point at 8 readable bytes. The frame is the channel followed by those 8 bytes,
// 9 in all. A null payload fails without sending anything.
bool sendPayload(std::uint8_t id, std::uint8_t channel, const std::uint8_t* payload) {
    if (!payload) return false;
    std::uint8_t data[9] = {channel};
    std::memcpy(data + 1, payload, 8);
    return sendMessage(id, data);
}

}  // namespace

// Stick paths come from the environment settings, read again on every call. The device number
// indexes that list: with two paths, 0 and 1 open and 2 returns false without touching the
// session. Opening an already open session ends its reader and reopens.
QUORIX_ANT_EXPORT bool ANT_Init(uint8_t ucUSBDeviceNum, uint16_t usBaudrate) {
    const auto paths = AntStickSettings::fromEnvironment().stickPaths();
    if (ucUSBDeviceNum >= paths.size()) return false;
    return g_session.open(paths[ucUSBDeviceNum], usBaudrate);
}

QUORIX_ANT_EXPORT void ANT_Close(void) {
    g_session.close();
}

// Uses the same source as ANT_Init, so the valid device numbers there run from 0 to this count
// minus one.
QUORIX_ANT_EXPORT uint32_t ANT_GetNumDevices(void) {
    return static_cast<uint32_t>(AntStickSettings::fromEnvironment().stickPaths().size());
}

// Only the pointer is stored. The reader thread later copies up to ANT_CALLBACK_BUFFER_MIN bytes
// into it, so the buffer must stay valid while it is registered.
QUORIX_ANT_EXPORT void ANT_AssignResponseFunction(ANT_RESPONSE_FUNC pfResponse, uint8_t* pucResponseBuffer) {
    g_session.setResponseFunction(pfResponse, pucResponseBuffer);
}

// A channel of 8 or above (kChannels) is ignored without any error.
QUORIX_ANT_EXPORT void ANT_AssignChannelEventFunction(uint8_t ucChannel, ANT_EVENT_FUNC pfEvent,
                                                      uint8_t* pucRxBuffer) {
    g_session.setChannelEventFunction(ucChannel, pfEvent, pucRxBuffer);
}

QUORIX_ANT_EXPORT bool ANT_UnAssignChannel(uint8_t ucChannel) {
    return sendMessage(kMsgUnassignChannel, {ucChannel});
}

QUORIX_ANT_EXPORT bool ANT_AssignChannel(uint8_t ucChannel, uint8_t ucChannelType, uint8_t ucNetwork) {
    return sendMessage(kMsgAssignChannel, {ucChannel, ucChannelType, ucNetwork});
}

// The device number goes low byte first: 0x1234 is sent as 0x34, then 0x12.
QUORIX_ANT_EXPORT bool ANT_SetChannelId(uint8_t ucChannel, uint16_t usDeviceNumber, uint8_t ucDeviceType,
                                        uint8_t ucTransmissionType) {
    return sendMessage(kMsgChannelId,
                       {ucChannel, static_cast<uint8_t>(usDeviceNumber & 0xFF),
                        static_cast<uint8_t>(usDeviceNumber >> 8), ucDeviceType, ucTransmissionType});
}

// The period is split low byte first, as with the device number.
QUORIX_ANT_EXPORT bool ANT_SetChannelPeriod(uint8_t ucChannel, uint16_t usPeriod) {
    return sendMessage(kMsgChannelPeriod, {ucChannel, static_cast<uint8_t>(usPeriod & 0xFF),
                                           static_cast<uint8_t>(usPeriod >> 8)});
}

QUORIX_ANT_EXPORT bool ANT_SetChannelRFFreq(uint8_t ucChannel, uint8_t ucRFFreq) {
    return sendMessage(kMsgChannelRfFreq, {ucChannel, ucRFFreq});
}

// The key is a secret of the installation: it goes to the stick and nowhere
// else (no log line, no copy kept).
QUORIX_ANT_EXPORT bool ANT_SetNetworkKey(uint8_t ucNetwork, uint8_t* pucKey) {
    if (!pucKey) return false;
    std::uint8_t data[9] = {ucNetwork};
    std::memcpy(data + 1, pucKey, 8);
    const bool ok = sendMessage(kMsgNetworkKey, data);
    // Writes through a volatile pointer cannot be dropped as dead stores, so the stack copy of the
    // key is really cleared. send clears its own encoded frame.
    volatile std::uint8_t* wipe = data;
    for (std::size_t i = 0; i < sizeof data; ++i) wipe[i] = 0;
    return ok;
}

QUORIX_ANT_EXPORT bool ANT_OpenChannel(uint8_t ucChannel) {
    return sendMessage(kMsgOpenChannel, {ucChannel});
}

QUORIX_ANT_EXPORT bool ANT_CloseChannel(uint8_t ucChannel) {
    return sendMessage(kMsgCloseChannel, {ucChannel});
}

QUORIX_ANT_EXPORT bool ANT_RequestMessage(uint8_t ucChannel, uint8_t ucMessageId) {
    return sendMessage(kMsgRequest, {ucChannel, ucMessageId});
}

// Broadcast and acknowledged data share sendPayload and differ only in the message id.
QUORIX_ANT_EXPORT bool ANT_SendBroadcastData(uint8_t ucChannel, uint8_t* pucData) {
    return sendPayload(kMsgBroadcastData, ucChannel, pucData);
}

QUORIX_ANT_EXPORT bool ANT_SendAcknowledgedData(uint8_t ucChannel, uint8_t* pucData) {
    return sendPayload(kMsgAcknowledgedData, ucChannel, pucData);
}
