// The damage suite's import: one whole import of bytes through the
// stand-in host, and what the host saw, with the properties every import
// keeps whatever the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/model.h"

namespace dmg {

// Placement options the imports take in turn, so that cases also place
// spheres and empty the host's library.
struct Placement {
    int createSceneEntries;
    int newLibrary;
};
constexpr Placement kPlacements[] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};

struct Seen {
    int result = -1;
    // The call log of every material and texture the host made, as text.
    std::vector<std::string> materials;
    std::vector<std::string> textures;
    // The first broken property, or empty.
    std::string problem;
};

// Imports the bytes from a file (one path, rewritten for every import)
// with the prompts suppressed, in a new host session, and checks:
//  - the result is 0 or 1, and no table index check failed;
//  - every material the host made is whole (named, its settings made, the
//    builder's last call last) and is in MaterialTable, in order;
//  - on success the library holds the table's materials and, when asked,
//    a sphere wears each; on failure nothing is placed and nothing drawn;
//  - the reader holds nothing after a whole read, nothing once released,
//    and never held more than one entry's slots and the file's bytes.
Seen Import(const std::vector<uint8_t> &bytes, const Placement &placement, const standin::HostConfig &config = {});

// The log of one recorded object as text: "op(args)@time;" per call,
// leaving out the name queries, which placement adds.
std::string LogText(const standin::CallLog &calls);

} // namespace dmg
