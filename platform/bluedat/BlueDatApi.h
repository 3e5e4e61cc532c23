// The C interface of the blue-DAT receiver library.
//
// The program binds these functions by name at run time from a shared library
// file (libblueDATInterface.so in the program folder unless a setting names
// another file), so the names and argument types are fixed: cdecl, int
// results, single-byte zero-terminated texts. A negative result is a failure.
//
// The library calls the three registered callbacks on threads of its own.
// Registering three null callbacks stops the callbacks: the call returns only
// once no callback runs any more (unless it is made from inside a callback),
// so the caller may then free what the callbacks use.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Results the program relies on.
#define BLUEDAT_OK 0
// The receiver check (a value request for the serial "00") answers one of
// these when no receiver is plugged in.
#define BLUEDAT_ERR_NO_RECEIVER (-15)
#define BLUEDAT_ERR_RECEIVER_GONE (-7)

// The length of the buffer the program hands to GetNewTransmitterSerialnumber.
#define BLUEDAT_SERIAL_BUFFER 100

// Callbacks; each returns an int to the library.
typedef int (*BlueDatOnNewMeasurementValue)(const char* szSerial, const char* szValue);
typedef int (*BlueDatOnTransmitterStateChanged)(const char* szSerial, int iNewState);
typedef int (*BlueDatOnReceiverStateChanged)(int iNewState);

// Transmitter states reported by OnTransmitterStateChanged.
#define BLUEDAT_TRANSMITTER_ON 0
#define BLUEDAT_TRANSMITTER_OFF 1
#define BLUEDAT_TRANSMITTER_CONFIG 2
// Receiver states reported by OnReceiverStateChanged.
#define BLUEDAT_RECEIVER_ADDED 0
#define BLUEDAT_RECEIVER_REMOVED 1

typedef int (*RegisterCallBackFunctions_t)(BlueDatOnNewMeasurementValue onValue,
                                           BlueDatOnTransmitterStateChanged onTransmitter,
                                           BlueDatOnReceiverStateChanged onReceiver);
typedef int (*GetSearchMode_t)(void);
typedef int (*SetSearchMode_t)(int iOn);
typedef int (*GetNewTransmitterCount_t)(void);
typedef int (*GetNewTransmitterSerialnumber_t)(int iIndex, char* szBuffer, int iBufferLen);
typedef int (*AddTransmitter_t)(const char* szSerial);
typedef int (*RemoveTransmitter_t)(const char* szSerial);
typedef int (*SendAcknowledge_t)(const char* szSerial, int iLedCode);
typedef int (*RequestMeasurementValue_t)(const char* szSerial, int iLedCode);
typedef int (*ShutDownTransmitter_t)(const char* szSerial);
typedef int (*SetSwitchOffTime_t)(const char* szSerial, int iSeconds);
typedef int (*GetSwitchOffTime_t)(const char* szSerial);
typedef int (*GetTransmitterType_t)(const char* szSerial);
typedef int (*GetState_t)(const char* szSerial, const char* szKey, char* szBuffer, int iBufferLen);
typedef int (*SetState_t)(const char* szSerial, const char* szKey, const char* szValue);

#ifdef __cplusplus
}
#endif

// X-macro over the bound functions, in binding order: X(name).
#define QUORIX_BLUEDAT_FUNCTIONS(X)  \
    X(RegisterCallBackFunctions)     \
    X(GetSearchMode)                 \
    X(SetSearchMode)                 \
    X(GetNewTransmitterCount)        \
    X(GetNewTransmitterSerialnumber) \
    X(AddTransmitter)                \
    X(RemoveTransmitter)             \
    X(SendAcknowledge)               \
    X(RequestMeasurementValue)       \
    X(ShutDownTransmitter)           \
    X(SetSwitchOffTime)              \
    X(GetSwitchOffTime)              \
    X(GetTransmitterType)            \
    X(GetState)                      \
    X(SetState)
