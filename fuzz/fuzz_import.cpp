// The whole import of arbitrary bytes through the stand-in host: reader,
// builders, the options dialog and the placement. The input's last byte
// chooses the host and the options; the bytes before it are the file.
//
//   bit 0     show the options dialog (else the host suppresses prompts)
//   bit 1     create scene entries: set before the import, or clicked in the dialog
//   bit 2     new library: set before the import; in the dialog, "add to library" is clicked
//   bit 3     the dialog is cancelled
//   bit 4     the host's gamma correction is on
//   bit 5     the host has no procedural (SXP) textures
//   bits 6-7  import nodes the host gives: any number, none, 1, 3
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "builder/material_table.h"
#include "harness.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "plugin/resource.h"
#include "reader/reader.h"
#include "standin/model.h"
#include "standin/resources.h"
#include "standin/ui.h"
#include "support/whole_material.h"

// The plug-in's code is linked in without the module's entry: this is its
// instance handle, with the module's compiled resources registered for it.
HINSTANCE ModuleInstance = nullptr;

namespace {

int fileDescriptor = -1;
std::string filePath;
char moduleStandIn;

// One file for every input, rewritten each time: a memory file where the
// system has them, else a temporary file.
void OpenInputFile()
{
    fileDescriptor = memfd_create("vantrel-fuzz-input", 0);
    if (fileDescriptor >= 0) {
        filePath = "/proc/self/fd/" + std::to_string(fileDescriptor);
        return;
    }
    char name[] = "/tmp/vantrel-fuzz-XXXXXX";
    fileDescriptor = mkstemp(name);
    FUZZ_CHECK(fileDescriptor >= 0);
    unlink(name); // gone with the process; /proc keeps a path to it
    filePath = "/proc/self/fd/" + std::to_string(fileDescriptor);
}

void WriteInputFile(const uint8_t *data, size_t size)
{
    FUZZ_CHECK(ftruncate(fileDescriptor, 0) == 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fileDescriptor, data + done, size - done, static_cast<off_t>(done));
        FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }
}

const int kNodeLimits[4] = {-1, 0, 1, 3};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::vector<uint8_t> res;
    FUZZ_CHECK(standin::ReadFileBytes(VANTREL_RES_FILE, res));
    ModuleInstance = reinterpret_cast<HINSTANCE>(&moduleStandIn);
    standin::RegisterModuleResources(ModuleInstance, std::move(res));
    OpenInputFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t options = size > 0 ? data[size - 1] : 0;
    const size_t fileSize = size > 0 ? size - 1 : 0;
    const bool dialog = options & 0x01;
    const bool scene = options & 0x02;
    const bool newLibrary = options & 0x04;
    const bool cancel = options & 0x08;

    standin::HostConfig config;
    config.gammaOn = options & 0x10;
    config.sxpTextures = !(options & 0x20);
    config.nodeLimit = kNodeLimits[options >> 6];
    standin::Session &session = standin::NewSession(config);
    standin::ResetUi();
    if (dialog) {
        std::vector<standin::UserAction> actions;
        if (scene)
            actions.push_back(standin::UserAction::ClickOn(IDC_SCENE_ENTRIES));
        if (newLibrary)
            actions.push_back(standin::UserAction::ClickOn(IDC_ADD_TO_LIBRARY));
        actions.push_back(cancel ? standin::UserAction::PressEscape() : standin::UserAction::PressEnter());
        standin::ScriptDialogs(actions);
        ImportOptions = {1, 1}; // what the dialog must replace on OK
    } else {
        ImportOptions = {scene ? 1 : 0, newLibrary ? 1 : 0};
    }
    WriteInputFile(data, fileSize);
    ResetReaderPeak();

    const int result = ImportFile(filePath.c_str(), session.Import(), session.Core(), dialog ? 0 : 1);

    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(standin::AssertionFailures() == 0);
    if (dialog && !cancel && result == 1)
        FUZZ_CHECK(ImportOptions.createSceneEntries == (scene ? 1 : 0) &&
                   ImportOptions.newLibrary == (newLibrary ? 0 : 1));

    // The host sees only whole materials, each of them in the table, in
    // the order they were made, unless a failed placement emptied it.
    const size_t made = session.materials.size();
    const size_t held = static_cast<size_t>(MaterialTableCount());
    const bool placementFailed = result == 0 && held == 0 && config.nodeLimit >= 0 &&
                                 ImportOptions.createSceneEntries && made > 0;
    FUZZ_CHECK(held == made || placementFailed);
    for (size_t i = 0; i < held; ++i)
        FUZZ_CHECK(MaterialTableAt(static_cast<int>(i)) == session.materials[i].get());
    for (const auto &m : session.materials)
        FUZZ_CHECK(vt::WholeMaterial(*m));

    if (result == 1) {
        FUZZ_CHECK(session.redraws == 1);
        FUZZ_CHECK(session.library.size() == held);
        for (size_t i = 0; i < held; ++i)
            FUZZ_CHECK(session.library[i] == session.materials[i].get());
        FUZZ_CHECK(session.scene.size() == (ImportOptions.createSceneEntries ? held : 0));
        for (size_t i = 0; i < session.scene.size(); ++i)
            FUZZ_CHECK(session.scene[i]->material == session.materials[i].get());
        FUZZ_CHECK(ReaderMemoryUse().blocks == 0);
    } else {
        FUZZ_CHECK(session.redraws == 0);
        FUZZ_CHECK(session.library.empty());
        if (!placementFailed)
            FUZZ_CHECK(session.scene.empty());
    }
    const size_t bound = kSlotCount * sizeof(MapSlot) + (2 * kSlotCount - 1) * sizeof(SxpBlock) + fileSize;
    FUZZ_CHECK(ReaderMemoryUse().peakBytes <= bound);
    ReleaseReaderState();
    FUZZ_CHECK(ReaderMemoryUse().blocks == 0 && ReaderMemoryUse().bytes == 0);
    return 0;
}
