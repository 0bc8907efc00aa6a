/*
 * Defines the global gammaMgr and fills tables that turn 8-bit levels into gamma-corrected 16-bit
 * ones.
 */
#include "gamma.h"

#include <cmath>

#include "standin/model.h"

GammaMgr gammaMgr = {};

namespace standin {

void FillGammaTable(unsigned short table[256], float g)
{
    // A g of zero or less gives a straight line: level 128 becomes 128 * 257 = 32896.
    const double inv = g > 0 ? 1.0 / g : 1.0;
    for (int v = 0; v < 256; ++v) {
        const double corrected = std::pow(v / 255.0, inv) * 65535.0;
        table[v] = static_cast<unsigned short>(std::lround(corrected));
    }
}

} // namespace standin
