// The control functions of the blue-DAT simulator library
// (libquorix_bluedat_sim.so). Besides these it exports the 15 functions of
// the receiver library (platform/bluedat/BlueDatApi.h) and calls the
// registered callbacks from a thread of its own, one callback at a time, in
// the order the events happened.
//
// The simulated radio: receivers plugged in (1 after a reset), gauges in the
// air (each with a transmitter serial number, a switch-off time, on or off),
// the receiver's list of transmitters, and its search. A gauge whose key was
// pressed for pairing (BDSim_Announce) is found by the search. The receiver
// reports values and state changes only of transmitters in its list.
//
// Results of the receiver functions: 0 done; -15 no receiver; -2 the
// transmitter is not in the receiver's list; -4 the transmitter does not
// answer (off or not in the air); -3 a bad argument.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define BDSIM_ERR_BAD_ARGUMENT (-3)
#define BDSIM_ERR_NOT_IN_LIST (-2)
#define BDSIM_ERR_NO_ANSWER (-4)

// Back to the start: one receiver, no gauges, empty list, search off, no
// pending events, empty call log, no forced results. Registered callbacks stay.
typedef void (*BDSim_Reset_t)(void);
// Sets the number of receivers without reporting it.
typedef void (*BDSim_SetReceiverCount_t)(int count);
// A receiver is plugged in or pulled out; reported through the receiver callback.
typedef void (*BDSim_PlugReceiver_t)(void);
typedef void (*BDSim_UnplugReceiver_t)(void);
// A gauge comes into the air, switched off.
typedef void (*BDSim_AddGauge_t)(const char* serial, int switchOffTime);
// The operator presses the gauge's key for pairing: the search finds it.
typedef void (*BDSim_Announce_t)(const char* serial);
// The operator switches the gauge on or off, or puts it into configuration
// mode; reported when its transmitter is in the receiver's list.
typedef void (*BDSim_SwitchOn_t)(const char* serial);
typedef void (*BDSim_SwitchOff_t)(const char* serial);
typedef void (*BDSim_EnterConfig_t)(const char* serial);
// Any transmitter state, reported as it is (for states the program does not know).
typedef void (*BDSim_SendState_t)(const char* serial, int state);
// The gauge sends a value; 0 when the receiver reports it.
typedef int (*BDSim_SendValue_t)(const char* serial, const char* value);
// The value the gauge answers the next request with.
typedef void (*BDSim_SetNextValue_t)(const char* serial, const char* value);
// Acknowledges the gauge got; its switch-off time; 1 when in the list.
typedef int (*BDSim_AckCount_t)(const char* serial);
typedef int (*BDSim_SwitchOffTime_t)(const char* serial);
typedef int (*BDSim_InList_t)(const char* serial);
typedef int (*BDSim_SearchMode_t)(void);
typedef int (*BDSim_CallbacksRegistered_t)(void);
// What the value callback returned last.
typedef int (*BDSim_LastValueCallbackResult_t)(void);
// The calls made to the receiver functions since the last reset, one a line
// ("SetSearchMode(1)", "SetSwitchOffTime(A1,5)"), zero-terminated into
// buffer; returns the length of the whole text.
typedef int (*BDSim_CallLog_t)(char* buffer, int length);
typedef void (*BDSim_ClearCallLog_t)(void);
// From now on the named receiver function only answers `result`.
typedef void (*BDSim_ForceResult_t)(const char* function, int result);
// Waits until no event waits and no callback runs; 1 when that came within
// timeoutMs.
typedef int (*BDSim_WaitIdle_t)(int timeoutMs);

#ifdef __cplusplus
}
#endif

#define QUORIX_BDSIM_FUNCTIONS(X)    \
    X(BDSim_Reset)                   \
    X(BDSim_SetReceiverCount)        \
    X(BDSim_PlugReceiver)            \
    X(BDSim_UnplugReceiver)          \
    X(BDSim_AddGauge)                \
    X(BDSim_Announce)                \
    X(BDSim_SwitchOn)                \
    X(BDSim_SwitchOff)               \
    X(BDSim_EnterConfig)             \
    X(BDSim_SendState)               \
    X(BDSim_SendValue)               \
    X(BDSim_SetNextValue)            \
    X(BDSim_AckCount)                \
    X(BDSim_SwitchOffTime)           \
    X(BDSim_InList)                  \
    X(BDSim_SearchMode)              \
    X(BDSim_CallbacksRegistered)     \
    X(BDSim_LastValueCallbackResult) \
    X(BDSim_CallLog)                 \
    X(BDSim_ClearCallLog)            \
    X(BDSim_ForceResult)             \
    X(BDSim_WaitIdle)
