/* Lists the USB probes the library finds, one line each. */
#include <stdio.h>
#include <string.h>

#include <Zelbrin.h>

/* Prints up to size bytes, stopping at the first zero, so fields print correctly whether or not
   they are terminated. */
static void printText(const uint8_t* bytes, size_t size) {
    size_t n = 0;
    while (n < size && bytes[n] != 0) ++n;
    fwrite(bytes, 1, n, stdout);
}

int main(void) {
    int32_t count = 0;
    int32_t rc = qzvInitializeLibrary(&count);
    if (rc != QZV_OK) {
        fprintf(stderr, "zelbrin-list: the library could not start (%d)\n", (int)rc);
        return 1;
    }
    printf("%d probe(s)\n", (int)count);
    for (int32_t i = 0; i < count; ++i) {
        /* Zeroed first, so any field the library leaves unfilled prints as empty. */
        uint8_t record[QZV_RECORD_SIZE];
        memset(record, 0, sizeof record);
        /* A record that cannot be fetched is skipped; the listing goes on. */
        if (qzvGetDevice(i, record) != QZV_OK) continue;
        printf("%d: serial ", (int)i);
        printText(record + QZV_RECORD_SERIAL, 12);
        printf(", controller %u, ports", (unsigned)record[QZV_RECORD_PATH]);
        /* Path byte 0 is the host controller and ports follow at 1 up to the depth, never past
           byte 6 of the 7-byte path. Example: depth 2 with path {1, 3, 2} prints " 3.2". */
        for (unsigned d = 1; d <= record[QZV_RECORD_DEPTH] && d < 7; ++d)
            printf("%c%u", d == 1 ? ' ' : '.', (unsigned)record[QZV_RECORD_PATH + d]);
        printf(", ");
        printText(record + QZV_RECORD_DESCRIPTION, 40);
        printf("\n");
    }
    qzvFreeLibrary();
    return 0;
}
