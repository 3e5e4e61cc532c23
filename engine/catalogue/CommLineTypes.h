#pragma once

// Line settings of a serial port as a description names them: the serial
// port component's own enumerations.
#include "links/serial/TComm.h"
