// The module itself: its static objects in the order the host relies on,
// its entry, and the five functions it exports.
#include "builder/material_table.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "plugin/maker.h"
#include "reader/reader.h"

#if defined(_WIN32)
#  define VANTREL_EXPORT __declspec(dllexport)
#else
#  include <dlfcn.h>
#  define VANTREL_EXPORT __attribute__((visibility("default")))
#endif

HINSTANCE ModuleInstance = nullptr;

namespace {

// Built first at load, destroyed last at unload.
MliImporterClassDesc theClassDesc;

// Built second: MaterialTable starts with no storage. At unload its storage
// is released (the materials it pointed to are the host's and stay), and so
// is whatever the reader still holds.
struct MaterialTableLifetime {
    MaterialTableLifetime() { MaterialTable = nullptr; }
    ~MaterialTableLifetime()
    {
        ReleaseMaterialTable();
        ReleaseReaderState();
    }
} materialTableLifetime;

} // namespace

extern "C" {

#if defined(_WIN32)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
#else
static BOOL DllMain(HINSTANCE instance, DWORD, LPVOID)
#endif
{
    ModuleInstance = instance;
    return TRUE;
}

VANTREL_EXPORT const char *LibDescription()
{
    return "AutoCAD MLI Import (" VANTREL_WEB_ADDRESS ")";
}

VANTREL_EXPORT int LibNumberClasses() { return 1; }

VANTREL_EXPORT ClassDesc *LibClassDesc(int i) { return i == 0 ? &theClassDesc : nullptr; }

VANTREL_EXPORT ULONG LibVersion() { return VERSION_3DSMAX; }

#if !defined(_WIN32)
// The host may defer loading the module: the same function as
// LibNumberClasses under a second name (on Windows the .def file says so).
VANTREL_EXPORT int CanAutoDefer() noexcept __attribute__((alias("LibNumberClasses")));
#endif

} // extern "C"

#if !defined(_WIN32)
namespace {
// The system loader here has no module entry: the last static object plays
// its part, so the entry sees process attach after the statics above are
// built and process detach before they are torn down. The instance handle
// is the module's load address.
struct ModuleEntry {
    static HINSTANCE Instance()
    {
        Dl_info info{};
        dladdr(reinterpret_cast<void *>(&LibClassDesc), &info);
        return static_cast<HINSTANCE>(info.dli_fbase);
    }
    ModuleEntry() { DllMain(Instance(), DLL_PROCESS_ATTACH, nullptr); }
    ~ModuleEntry() { DllMain(Instance(), DLL_PROCESS_DETACH, nullptr); }
} moduleEntry;
} // namespace
#endif
