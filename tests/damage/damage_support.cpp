/*
 * Runs one import from start to finish and reduces what the host and the reader are left with to a
 * Seen that tests can compare. Import drives the rest: it opens a session, rewrites the input
 * file, runs the plug-in, turns the call logs into text and has Check judge the state. The
 * session, the options, the material table and the reader's memory counters are shared state, so
 * imports must run one after another, and Check must run before the reader is released.
 */
#include "damage_support.h"

#include <cstdio>
#include <stdexcept>

#include "builder/material_table.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "reader/reader.h"
#include "support/chunk_writer.h"
#include "support/whole_material.h"

// The plug-in's code is linked in without the module's entry.
HINSTANCE ModuleInstance = nullptr;

namespace dmg {
namespace {

// One temporary file for the whole suite, rewritten for every import.
const std::string &InputPath()
{
    static vt::TempFile file(std::vector<uint8_t>{});
    return file.path();
}

void Rewrite(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // Opening with "wb" truncates, so a short input keeps no tail of a longer one written before
    // it.
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot rewrite " + path);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string Check(const standin::Session &s, int result, size_t fileSize, const Placement &p)
{
    if (result != 0 && result != 1)
        return "the import answered " + std::to_string(result);
    if (standin::AssertionFailures() != 0)
        return "a table index check failed";
    // This equality must come first: the loops below index both the table and s.materials up to
    // held.
    const size_t held = static_cast<size_t>(MaterialTableCount());
    if (held != s.materials.size())
        return "the host made " + std::to_string(s.materials.size()) + " materials, the table holds " +
               std::to_string(held);
    for (size_t i = 0; i < held; ++i) {
        if (MaterialTableAt(static_cast<int>(i)) != s.materials[i].get())
            return "table element " + std::to_string(i) + " is not the material made " + std::to_string(i) + "th";
        if (!vt::WholeMaterial(*s.materials[i]))
            return "material " + std::to_string(i) + " is not whole: " + LogText(s.materials[i]->rec.calls);
    }
    if (result == 1) {
        if (s.redraws != 1)
            return "a successful import redrew " + std::to_string(s.redraws) + " times";
        if (s.library.size() != held)
            return "the library holds " + std::to_string(s.library.size()) + " materials, not " +
                   std::to_string(held);
        for (size_t i = 0; i < held; ++i)
            if (s.library[i] != s.materials[i].get())
                return "library element " + std::to_string(i) + " is out of order";
        if (s.scene.size() != (p.createSceneEntries ? held : 0))
            return "the scene holds " + std::to_string(s.scene.size()) + " spheres";
        for (size_t i = 0; i < s.scene.size(); ++i)
            if (s.scene[i]->material != s.materials[i].get())
                return "sphere " + std::to_string(i) + " wears another material";
        // Tested only for result 1: a failed read may still hold blocks here, and Import looks
        // again after the release.
        if (ReaderMemoryUse().blocks != 0)
            return "a whole read left " + std::to_string(ReaderMemoryUse().blocks) + " reader blocks";
    } else if (s.redraws != 0 || !s.library.empty() || !s.scene.empty()) {
        return "a failed import placed materials or redrew";
    }
    // The bound grows with the file byte for byte, so a buffer sized from a length field far
    // beyond the file's end would exceed it.
    const size_t bound = kSlotCount * sizeof(MapSlot) + (2 * kSlotCount - 1) * sizeof(SxpBlock) + fileSize;
    if (ReaderMemoryUse().peakBytes > bound)
        return "the reader held " + std::to_string(ReaderMemoryUse().peakBytes) + " bytes for a file of " +
               std::to_string(fileSize);
    return "";
}

} // namespace

// A call "SetName" with args "X" at time 3 becomes "SetName(X)@3;". Without the name queries, logs
// of imports with different placements can be compared.
std::string LogText(const standin::CallLog &calls)
{
    std::string s;
    for (const standin::Call &c : calls)
        if (c.op != "GetName")
            s += c.op + "(" + c.args + ")@" + std::to_string(c.time) + ";";
    return s;
}

Seen Import(const std::vector<uint8_t> &bytes, const Placement &placement, const standin::HostConfig &config)
{
    standin::Session &s = standin::NewSession(config);
    ImportOptions = {placement.createSceneEntries, placement.newLibrary};
    const std::string &path = InputPath();
    Rewrite(path, bytes);
    // Otherwise the peak of an earlier, larger file would count against this file's bound.
    ResetReaderPeak();
    Seen seen;
    seen.result = ImportFile(path.c_str(), s.Import(), s.Core(), 1);
    // Kept as text because the next import replaces the session, while a Seen may be compared long
    // after.
    for (const auto &m : s.materials)
        seen.materials.push_back(LogText(m->rec.calls));
    for (const auto &t : s.textures)
        seen.textures.push_back(LogText(t->rec.calls));
    seen.problem = Check(s, seen.result, bytes.size(), placement);
    ReleaseReaderState();
    // An earlier problem is kept, since the first broken property is the one reported.
    if (seen.problem.empty() && (ReaderMemoryUse().blocks != 0 || ReaderMemoryUse().bytes != 0))
        seen.problem = "the reader still holds blocks once released";
    return seen;
}

} // namespace dmg
