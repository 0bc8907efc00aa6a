// The host's gamma manager. Plug-ins read it directly: the switch is the
// first 32-bit word; dispTable converts an 8-bit colour value into a 16-bit
// corrected value.
#pragma once

#include "hostapi.h"

class GammaMgr {
public:
    int enable;
    float dispGamma;
    unsigned short dispTable[256];
};

extern HOSTAPI GammaMgr gammaMgr;
