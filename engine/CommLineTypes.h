#pragma once

// Line settings of a serial port as a description names them. They are the
// serial port component's own enumerations; the fallback below is used
// only while that component's header is absent from the tree, so the
// engine builds in either case.

#if __has_include("links/TComm.h")
#include "links/TComm.h"
#else
#include <cstdint>

namespace quorix {

enum TBaudrate : std::uint8_t {
    bd_110,
    bd_300,
    bd_600,
    bd_1200,
    bd_2400,
    bd_4800,
    bd_9600,
    bd_14400,
    bd_19200,
    bd_38400,
    bd_57600,
    bd_115200,
    bd_230400,
    bd_460800,
    bd_921600,
};

enum TByteSize : std::uint8_t { bs_4, bs_5, bs_6, bs_7, bs_8 };

enum TStopBits : std::uint8_t { sb_1, sb_1_5, sb_2 };

enum TParity : std::uint8_t { pEven, pOdd, pNone, pMark, pSpace };

}  // namespace quorix
#endif
