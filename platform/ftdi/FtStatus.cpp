/*
 * Turns an FTDI status number into its enumerator's name for log lines, so a logged failure reads
 * as a name rather than a bare number.
 */
#include "platform/ftdi/FtStatus.h"

namespace quorix {

std::string ftStatusName(std::int32_t status) {
    switch (status) {
        case FT_OK:
            return "FT_OK";
        case FT_INVALID_HANDLE:
            return "FT_INVALID_HANDLE";
        case FT_DEVICE_NOT_FOUND:
            return "FT_DEVICE_NOT_FOUND";
        case FT_DEVICE_NOT_OPENED:
            return "FT_DEVICE_NOT_OPENED";
        case FT_IO_ERROR:
            return "FT_IO_ERROR";
        case FT_INSUFFICIENT_RESOURCES:
            return "FT_INSUFFICIENT_RESOURCES";
        case FT_INVALID_PARAMETER:
            return "FT_INVALID_PARAMETER";
        case FT_INVALID_BAUD_RATE:
            return "FT_INVALID_BAUD_RATE";
        case FT_NOT_SUPPORTED:
            return "FT_NOT_SUPPORTED";
        case FT_OTHER_ERROR:
            return "FT_OTHER_ERROR";
        case FT_NO_ACCESS:
            return "FT_NO_ACCESS";
        default:
            // A number with no enumerator, such as 12, comes out as "FT_STATUS_12", so the log
            // still shows which value came back.
            return "FT_STATUS_" + std::to_string(status);
    }
}

}  // namespace quorix
