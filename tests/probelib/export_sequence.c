/*
 * Drives the exported interface from C, in the documented calling order,
 * against the simulated probe the C++ side has plugged in: proves that the
 * header serves C users and that the exports work together.
 */
#include <stdio.h>
#include <string.h>

#include "probelib/Zelbrin.h"

/* Evaluates the call once into got_. On a mismatch it formats the call's source text and both
   codes into the shared message buffer and returns that buffer from the enclosing function, so it
   only works inside a function returning const char*. The do/while(0) keeps it a single statement
   after an if. */
#define EXPECT(call, want)                                                                               \
    do {                                                                                                 \
        int32_t got_ = (call);                                                                           \
        if (got_ != (want)) {                                                                            \
            snprintf(message, sizeof message, "%s gave %d, expected %d", #call, (int)got_, (int)(want)); \
            return message;                                                                              \
        }                                                                                                \
    } while (0)

/* Static so the returned pointer outlives the function; each failure overwrites it, so a caller
   must read one result before the next run. */
static char message[256];

/* Returns NULL when every step passes, otherwise text naming the first failing step; serial picks
   the probe, and newConfig is written and must read back unchanged. */
const char* qzvTestExportSequence(const char* serial, const char* newConfig) {
    int32_t count = -1;
    int32_t version[12];
    uint8_t record[QZV_RECORD_SIZE];
    char text[8192];
    int32_t length = 0;
    double c[4];
    double values[2];
    int32_t i;
    int found = -1;

    EXPECT(qzvGetVersion(version), QZV_OK);
    if (version[0] != 2) return "library version is not 2";
    EXPECT(qzvInitializeLibrary(&count), QZV_OK);
    if (count != 1) return "expected one probe";
    for (i = 0; i < count; ++i) {
        /* Clearing the record before each read means a serial field the call leaves short still
           ends in a zero for strcmp. */
        memset(record, 0, sizeof record);
        EXPECT(qzvGetDevice(i, record), QZV_OK);
        if (strcmp((const char*)record + QZV_RECORD_SERIAL, serial) == 0) found = i;
    }
    if (found < 0) return "probe not listed";
    /* An index equal to count is one past the last device and must be refused; the record is then
       reread because the scan left it holding the last probe read. */
    EXPECT(qzvGetDevice(count, record), QZV_ERR_BAD_INDEX);
    EXPECT(qzvGetDevice(found, record), QZV_OK);

    /* qzvOpen stores a handle in the record, fetched by qzvRecordHandle; later calls take that
       handle, while qzvClose takes the record itself. */
    EXPECT(qzvOpen(record, 0), QZV_OK);
    qzvHandle probe = qzvRecordHandle(record);
    if (probe == 0) return "no handle in the record";
    if (memcmp(record + QZV_RECORD_IDENT, "Zorv GmbH ", 10) != 0) return "no identification in the record";

    EXPECT(qzvGetPolynom(probe, c), QZV_OK);
    EXPECT(qzvGetConfigData(probe, text, &length), QZV_OK);
    /* Reported lengths count the terminating zero: the 29-character correction text below must
       read back as 30. */
    if (length != (int32_t)strlen(text) + 1) return "config length does not include the zero";
    EXPECT(qzvSetConfigData(probe, newConfig, (int32_t)strlen(newConfig), "written from C"), QZV_OK);
    EXPECT(qzvGetConfigData(probe, text, &length), QZV_OK);
    if (strcmp(text, newConfig) != 0) return "config text did not come back";
    /* Coefficients 0,1,0,0 give c[1] == 1.0, which the second qzvGetPolynom must return. */
    EXPECT(qzvSetCorrectionData(probe, "[Range_1]\nPolynomial=0,1,0,0\n", 29), QZV_OK);
    EXPECT(qzvGetCorrectionData(probe, text, &length), QZV_OK);
    if (length != 30) return "correction length wrong";
    EXPECT(qzvGetPolynom(probe, c), QZV_OK);
    if (c[1] != 1.0) return "correction polynomial not taken";
    EXPECT(qzvPollData(1, &probe, values), QZV_OK);

    /* After close, a second close reports not open and the old handle is no longer a probe; after
       freeing, a second free fails. */
    EXPECT(qzvClose(record), QZV_OK);
    EXPECT(qzvClose(record), QZV_ERR_NOT_OPEN);
    EXPECT(qzvGetPolynom(probe, c), QZV_ERR_NOT_A_PROBE);
    EXPECT(qzvFreeLibrary(), QZV_OK);
    EXPECT(qzvFreeLibrary(), QZV_ERR_FAILED);
    return NULL;
}
