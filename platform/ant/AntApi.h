// The C interface of the ANT stick library (libquorix_ant.so).
//
// The engine binds these functions by name at run time, one library instance
// per stick, so the names, argument widths and the cdecl calling convention
// are fixed. Commands are fire-and-forget: a call returns true once the
// message is on its way to the stick; the stick's answer arrives later through
// the callbacks, which run on the library's own reader thread.
//
// Callback buffers (registered by the caller, written by the library just
// before the callback, never more than ANT_CALLBACK_BUFFER_MIN bytes):
//   response callback, message 0x40: [channel, answered message id, code]
//   response callback, message 0x61: [serial byte 0 .. serial byte 3]
//   response callback, other messages: the message's data bytes
//   channel event callback, event 0x9A (broadcast received) and
//     0x9B (acknowledged data received): [channel, P0 .. P7]
//   channel event callback, other events: [channel, 0x01, event code]
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ANT_CALLBACK_BUFFER_MIN 9

#define ANT_MESG_RESPONSE_EVENT_ID 0x40
#define ANT_MESG_SERIAL_NUMBER_ID 0x61
#define ANT_EVENT_RX_BROADCAST 0x9A
#define ANT_EVENT_RX_ACKNOWLEDGED 0x9B

typedef bool (*ANT_RESPONSE_FUNC)(uint8_t ucChannel, uint8_t ucMessageId);
typedef bool (*ANT_EVENT_FUNC)(uint8_t ucChannel, uint8_t ucEvent);

// Function types, so that the loader and the library agree on one list.
typedef bool (*ANT_Init_t)(uint8_t ucUSBDeviceNum, uint16_t usBaudrate);
typedef void (*ANT_Close_t)(void);
typedef void (*ANT_AssignResponseFunction_t)(ANT_RESPONSE_FUNC pfResponse, uint8_t* pucResponseBuffer);
typedef void (*ANT_AssignChannelEventFunction_t)(uint8_t ucChannel, ANT_EVENT_FUNC pfEvent,
                                                 uint8_t* pucRxBuffer);
typedef bool (*ANT_UnAssignChannel_t)(uint8_t ucChannel);
typedef bool (*ANT_AssignChannel_t)(uint8_t ucChannel, uint8_t ucChannelType, uint8_t ucNetwork);
typedef bool (*ANT_SetChannelId_t)(uint8_t ucChannel, uint16_t usDeviceNumber, uint8_t ucDeviceType,
                                   uint8_t ucTransmissionType);
typedef bool (*ANT_SetChannelPeriod_t)(uint8_t ucChannel, uint16_t usPeriod);
typedef bool (*ANT_SetChannelRFFreq_t)(uint8_t ucChannel, uint8_t ucRFFreq);
typedef bool (*ANT_SetNetworkKey_t)(uint8_t ucNetwork, uint8_t* pucKey);
typedef bool (*ANT_OpenChannel_t)(uint8_t ucChannel);
typedef bool (*ANT_CloseChannel_t)(uint8_t ucChannel);
typedef bool (*ANT_RequestMessage_t)(uint8_t ucChannel, uint8_t ucMessageId);
typedef bool (*ANT_SendBroadcastData_t)(uint8_t ucChannel, uint8_t* pucData);
typedef bool (*ANT_SendAcknowledgedData_t)(uint8_t ucChannel, uint8_t* pucData);
typedef uint32_t (*ANT_GetNumDevices_t)(void);

#ifdef __cplusplus
}
#endif

// X-macro over every exported function: X(name).
#define QUORIX_ANT_FUNCTIONS(X)       \
    X(ANT_Init)                       \
    X(ANT_Close)                      \
    X(ANT_AssignResponseFunction)     \
    X(ANT_AssignChannelEventFunction) \
    X(ANT_UnAssignChannel)            \
    X(ANT_AssignChannel)              \
    X(ANT_SetChannelId)               \
    X(ANT_SetChannelPeriod)           \
    X(ANT_SetChannelRFFreq)           \
    X(ANT_SetNetworkKey)              \
    X(ANT_OpenChannel)                \
    X(ANT_CloseChannel)               \
    X(ANT_RequestMessage)             \
    X(ANT_SendBroadcastData)          \
    X(ANT_SendAcknowledgedData)       \
    X(ANT_GetNumDevices)
