/*
 * Defines the device worker's answer-reading and answer-interpreting steps; neither body does
 * anything.
 */
#include "engine/AnswerReading.h"

namespace quorix {

void ReadDeviceAnswer(tDevice&, int, tDeviceWorkEnv&) {}

void InterpretAntwort(tDevice&, int, tDeviceWorkEnv&, bool) {}

}  // namespace quorix
