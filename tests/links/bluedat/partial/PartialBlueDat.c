/* A receiver library with only two of its functions: it answers the receiver
 * check and switches the search, and has nothing else, not even the callback
 * registration. */
#include "platform/bluedat/BlueDatApi.h"

#define PARTIAL_EXPORT __attribute__((visibility("default")))

PARTIAL_EXPORT int SetSearchMode(int iOn) {
    return iOn >= 0 ? BLUEDAT_OK : -3;
}

PARTIAL_EXPORT int RequestMeasurementValue(const char* szSerial, int iLedCode) {
    (void)iLedCode;
    return szSerial ? BLUEDAT_OK : -3;
}
