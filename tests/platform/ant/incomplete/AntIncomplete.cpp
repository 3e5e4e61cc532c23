// Stands for a wrong or outdated library file: it has ANT_Init but nothing else.
#include "platform/ant/AntApi.h"

extern "C" __attribute__((visibility("default"))) bool ANT_Init(uint8_t, uint16_t) {
    return false;
}
