#include "tools/module_loader.h"

#include <cstdlib>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace {
template <typename Fn> Fn Find(void *handle, const char *name)
{
#if defined(_WIN32)
    return reinterpret_cast<Fn>(
        reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name)));
#else
    return reinterpret_cast<Fn>(dlsym(handle, name));
#endif
}

// The module is a file: a bare name is the one in the current folder, not
// one the platform's loader would look for along its library search path.
std::string FilePath(const std::string &path)
{
#if defined(_WIN32)
    if (path.find_first_of("/\\:") == std::string::npos)
        return ".\\" + path;
#else
    if (path.find('/') == std::string::npos)
        return "./" + path;
#endif
    return path;
}
} // namespace

PluginModule::~PluginModule() { Unload(); }

bool PluginModule::Load(const std::string &path)
{
    Unload();
    const std::string file = FilePath(path);
#if defined(_WIN32)
    handle_ = reinterpret_cast<void *>(LoadLibraryA(file.c_str()));
    if (!handle_) {
        error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
#else
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        error_ = "cannot load " + path + (why ? std::string(": ") + why : std::string());
        return false;
    }
#endif
    LibDescription = Find<LibDescriptionFn>(handle_, "LibDescription");
    LibNumberClasses = Find<LibNumberClassesFn>(handle_, "LibNumberClasses");
    LibClassDesc = Find<LibClassDescFn>(handle_, "LibClassDesc");
    LibVersion = Find<LibVersionFn>(handle_, "LibVersion");
    CanAutoDefer = Find<CanAutoDeferFn>(handle_, "CanAutoDefer");
    if (!LibDescription || !LibNumberClasses || !LibClassDesc || !LibVersion || !CanAutoDefer) {
        error_ = path + " is not a plug-in module: it lacks one of the five exports";
        Unload();
        return false;
    }
    return true;
}

void PluginModule::Unload()
{
    if (!handle_)
        return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
    LibDescription = nullptr;
    LibNumberClasses = nullptr;
    LibClassDesc = nullptr;
    LibVersion = nullptr;
    CanAutoDefer = nullptr;
}

std::string ExecutableFolder()
{
#if defined(_WIN32)
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    std::string p(buf, n);
    const auto slash = p.find_last_of("\\/");
#else
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
    const auto slash = p.find_last_of('/');
#endif
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string DefaultModulePath()
{
    const char *setting = std::getenv("VANTREL_MODULE");
    if (setting && *setting)
        return setting;
    return ExecutableFolder() + "Vantrel.dli";
}
