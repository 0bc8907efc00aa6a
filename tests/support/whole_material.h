// Whether the host received a whole material from the builder, read off
// its call log: named first, its scalar settings made, and the builder's
// last call (the last scalar setter or a map channel's switch) last;
// placement only asks for its name afterwards.
//
// Header only, with no test framework, for the damage suite and the import
// fuzz target alike.
#pragma once

#include <cstddef>

#include "standin/model.h"

namespace vt {

inline bool WholeMaterial(const standin::MaterialState &m)
{
    const standin::CallLog &calls = m.rec.calls;
    if (calls.empty() || calls.front().op != "SetName")
        return false;
    std::size_t last = calls.size();
    while (last > 0 && calls[last - 1].op == "GetName")
        --last;
    bool scalarsDone = false;
    for (std::size_t i = 0; i < last && !scalarsDone; ++i)
        scalarsDone = calls[i].op == "SetWireUnits";
    return scalarsDone && (calls[last - 1].op == "SetWireUnits" || calls[last - 1].op == "EnableMap");
}

} // namespace vt
