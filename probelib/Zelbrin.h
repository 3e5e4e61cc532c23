/*
 * Zelbrin: the USB length probe library.
 *
 * A flat C interface: every function returns 0 for success or one of the
 * negative QZV_* codes below. Calling order: qzvInitializeLibrary, qzvGetDevice
 * for each listed probe, qzvOpen per wanted record, then with the handle from
 * the record (qzvRecordHandle) the block, firmware, polling and streaming
 * calls; qzvUnregisterDataCallback, qzvClose, qzvFreeLibrary.
 */
#ifndef QUORIX_ZELBRIN_H
#define QUORIX_ZELBRIN_H

#include <stdint.h>

#if defined(__GNUC__)
#define QZV_API __attribute__((visibility("default")))
#else
#define QZV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. -5, -7 and -8 are not used. */
enum {
    QZV_OK = 0,
    QZV_ERR_FAILED = -1,
    QZV_ERR_INVALID_ARGUMENT = -2,
    QZV_ERR_OUT_OF_MEMORY = -3,
    QZV_ERR_BAD_INDEX = -4,
    QZV_ERR_SHORT_ANSWER = -6,
    QZV_ERR_TRANSFER = -9,
    QZV_ERR_BAD_CONFIG_TEXT = -10,
    QZV_ERR_PROTOCOL = -11,
    QZV_ERR_NOT_OPEN = -12,
    QZV_ERR_NOT_A_PROBE = -13,
    QZV_ERR_NEED_ONE_PROBE = -14,
    QZV_ERR_CRC = -15,
    QZV_ERR_CONFIG_REFUSED = -16,
    QZV_ERR_ALREADY_REGISTERED = -17,
    QZV_ERR_MIXED_CONTROLLERS = -18,
    QZV_ERR_SEQUENCE = -19
};

/* Probe record: 100 bytes filled by the library into caller memory. */
#define QZV_RECORD_SIZE 100
#define QZV_RECORD_DESCRIPTION 0 /* 40 bytes, not terminated when full */
#define QZV_RECORD_STATUS 40     /* 32-bit little-endian status bits */
#define QZV_RECORD_DEPTH 44      /* tiers below the root hub */
#define QZV_RECORD_PATH 45       /* 7 bytes: host controller, then ports */
#define QZV_RECORD_SERIAL 52     /* 12 bytes, zero-terminated */
#define QZV_RECORD_IDENT 64      /* 29 bytes identification text */
#define QZV_RECORD_HANDLE 96     /* 32-bit little-endian open-probe handle */

#define QZV_STATUS_CONFIG_UNUSABLE 0x1u
#define QZV_STATUS_CORRECTION_UNUSABLE 0x2u

/*
 * The largest texts the probe's two flash blocks hold, terminating zero
 * included. qzvGetConfigData and qzvGetCorrectionData take no buffer size:
 * they write up to this many bytes, so the caller's buffer must hold them.
 */
#define QZV_MAX_CONFIG_TEXT 8152
#define QZV_MAX_CORRECTION_TEXT 8180

/* Open flags. */
#define QZV_FLAG_LINEAR 0x00000001u
#define QZV_FLAG_SIMULATION_3 0x10000000u
#define QZV_FLAG_SIMULATION_2 0x20000000u
#define QZV_FLAG_SIMULATION_1 0x40000000u
#define QZV_FLAG_STREAMING 0x80000000u

/*
 * An open probe is named by a handle, never by an address: a handle that was
 * closed stays invalid, so a stale handle is refused rather than followed.
 */
typedef uint32_t qzvHandle;

typedef void (*qzvDataCallback)(const double* values, void* user);
typedef void (*qzvErrorCallback)(int32_t code, const char* text);

/* The handle stored in a record by qzvOpen (0 when the probe is not open). */
static inline qzvHandle qzvRecordHandle(const uint8_t* record) {
    return (qzvHandle)record[QZV_RECORD_HANDLE] | ((qzvHandle)record[QZV_RECORD_HANDLE + 1] << 8) |
           ((qzvHandle)record[QZV_RECORD_HANDLE + 2] << 16) |
           ((qzvHandle)record[QZV_RECORD_HANDLE + 3] << 24);
}

QZV_API int32_t qzvInitializeLibrary(int32_t* count);
QZV_API int32_t qzvFreeLibrary(void);
QZV_API int32_t qzvGetDevice(int32_t index, uint8_t* record);
QZV_API int32_t qzvGetVersion(int32_t* version); /* 12 values */
QZV_API int32_t qzvOpen(uint8_t* record, uint32_t flags);
QZV_API int32_t qzvClose(uint8_t* record);
QZV_API int32_t qzvGetPolynom(qzvHandle probe, double* coefficients); /* 4 values */
/* buffer: at least QZV_MAX_CONFIG_TEXT bytes; *length: the stored length, zero included. */
QZV_API int32_t qzvGetConfigData(qzvHandle probe, char* buffer, int32_t* length);
QZV_API int32_t qzvSetConfigData(qzvHandle probe, const char* text, int32_t length, const char* name);
/* buffer: at least QZV_MAX_CORRECTION_TEXT bytes; *length: the stored length, zero included. */
QZV_API int32_t qzvGetCorrectionData(qzvHandle probe, char* buffer, int32_t* length);
QZV_API int32_t qzvSetCorrectionData(qzvHandle probe, const char* text, int32_t length);
QZV_API int32_t qzvUpdateFirmware(qzvHandle probe, const uint8_t* image, int32_t length);
QZV_API int32_t qzvPollData(int32_t count, const qzvHandle* probes, double* values);
QZV_API int32_t qzvRegisterDataCallback(qzvDataCallback callback, int32_t count, const qzvHandle* probes,
                                        void* user);
QZV_API int32_t qzvUnregisterDataCallback(void);
QZV_API int32_t qzvRegisterErrorCallback(qzvErrorCallback callback);
QZV_API int32_t qzvUnregisterErrorCallback(void);

#ifdef __cplusplus
}
#endif

#endif
