#pragma once

#include <cstdint>

namespace quorix {

// The actions an FM2 transceiver's worker runs, one at a time, from its
// action queue. The order is fixed: eaNone (the first member) marks an empty
// queue slot and an idle worker.
enum class tFM2Action : std::uint8_t {
    eaNone,
    eaWait,
    eaStartConfig,
    eaReadSetup,
    eaEndConfig,
    eaWaitPairing,
    eaDoSenderConfig,
    eaAnforderung,
    eaShutDown,
    eaStartSenderConfig,
    eaSetRequest,
    eaResetRequest,
    eaSetRequestTime,
    eaOpenChannel,
    eaCloseChannel,
    eaSendBroadcastData,
    eaSendAcknowledgedData,
};

}  // namespace quorix
