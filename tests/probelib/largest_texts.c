/*
 * Reads long texts back into buffers of exactly the size the header
 * publishes, from C: the whole text arrives and nothing is written past the
 * buffer.
 */
#include <stdio.h>
#include <string.h>

#include "probelib/Zelbrin.h"

/* Guard size in bytes; each guard is filled with 0x5A before the reads. */
#define GUARD_BYTES 64

/* Members are laid out in declaration order, so a write running past config or correction lands in
   the guard that follows it. */
struct Buffers {
    char config[QZV_MAX_CONFIG_TEXT];
    char configGuard[GUARD_BYTES];
    char correction[QZV_MAX_CORRECTION_TEXT];
    char correctionGuard[GUARD_BYTES];
};

/* Static keeps the two large text buffers off the stack. */
static struct Buffers buffers;
static char failureText[256];

/* Returns 1 only if all GUARD_BYTES bytes still hold the 0x5A fill. */
static int guardIntact(const char* guard) {
    for (int i = 0; i < GUARD_BYTES; ++i)
        if (guard[i] != 0x5A) return 0;
    return 1;
}

/* config and correction: texts of at most QZV_MAX_..._TEXT - 1 characters. */
const char* qzvTestLongTexts(const char* serial, const char* config, const char* correction) {
    int32_t count = 0;
    uint8_t record[QZV_RECORD_SIZE];
    int32_t length = 0;
    int32_t rc;
    /* Exactly one probe is required, so it must sit at index 0. */
    if (qzvInitializeLibrary(&count) != QZV_OK || count != 1) return "the probe is not listed";
    memset(record, 0, sizeof record);
    if (qzvGetDevice(0, record) != QZV_OK || strcmp((const char*)record + QZV_RECORD_SERIAL, serial) != 0)
        return "the probe is not the one plugged in";
    if (qzvOpen(record, 0) != QZV_OK) return "the probe does not open";
    qzvHandle probe = qzvRecordHandle(record);
    /* Lengths include the zero: a text of QZV_MAX_CONFIG_TEXT - 1 characters gives exactly
       QZV_MAX_CONFIG_TEXT, the size of the buffer. The set calls below take the length without the
       zero. */
    const int32_t configLength = (int32_t)strlen(config) + 1;
    const int32_t correctionLength = (int32_t)strlen(correction) + 1;
    if (configLength > QZV_MAX_CONFIG_TEXT || correctionLength > QZV_MAX_CORRECTION_TEXT)
        return "the texts given are longer than a block holds";
    if ((rc = qzvSetConfigData(probe, config, configLength - 1, "long")) != QZV_OK) {
        snprintf(failureText, sizeof failureText, "the configuration text is refused (%d)", (int)rc);
        return failureText;
    }
    if ((rc = qzvSetCorrectionData(probe, correction, correctionLength - 1)) != QZV_OK) {
        snprintf(failureText, sizeof failureText, "the correction text is refused (%d)", (int)rc);
        return failureText;
    }

    /* Fills buffers and guards alike, so any byte the reads leave untouched still shows 0x5A. */
    memset(&buffers, 0x5A, sizeof buffers);
    if ((rc = qzvGetConfigData(probe, buffers.config, &length)) != QZV_OK) {
        snprintf(failureText, sizeof failureText, "the configuration is not read (%d)", (int)rc);
        return failureText;
    }
    /* The reported length must include the zero, and the memcmp over configLength checks that the
       zero arrived too. */
    if (length != configLength) return "the configuration's length differs";
    if (memcmp(buffers.config, config, (size_t)configLength) != 0) return "the configuration text differs";
    if (!guardIntact(buffers.configGuard)) return "written past the configuration buffer";
    if ((rc = qzvGetCorrectionData(probe, buffers.correction, &length)) != QZV_OK) {
        snprintf(failureText, sizeof failureText, "the correction is not read (%d)", (int)rc);
        return failureText;
    }
    if (length != correctionLength) return "the correction's length differs";
    if (memcmp(buffers.correction, correction, (size_t)correctionLength) != 0)
        return "the correction text differs";
    if (!guardIntact(buffers.correctionGuard)) return "written past the correction buffer";

    /* The || short-circuits: qzvFreeLibrary is skipped if qzvClose fails. */
    if (qzvClose(record) != QZV_OK || qzvFreeLibrary() != QZV_OK) return "the probe does not close";
    return NULL;
}
