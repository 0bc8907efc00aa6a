#include "tools/module_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <elf.h>
#  include <fcntl.h>
#  include <link.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "tools/file_names.h"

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

// The module is a file: a name without a folder is the one in the current
// folder, not one the platform's loader would look for along its library
// search path. (Windows' loader looks for any relative path along its search
// order, the program's own folder first; a full path is that file alone.)
std::string FilePath(const std::string &path)
{
#if defined(_WIN32)
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full)
        return std::string(full, n);
#else
    if (path.find('/') == std::string::npos)
        return "./" + path;
#endif
    return path;
}

#if !defined(_WIN32)
// The dynamic loader maps a module's loadable segments from the file where
// its program headers place them; a page of one that lies beyond the end of
// the file cannot be read, and the loader's first touch of it ends the
// process (a bus error). So a module of this machine's kind that is cut
// short (a copy broken off) is refused before the loader sees it: false,
// with the reason in `why`. A file that is not such a module is left to the
// loader, which names what is wrong with it.
bool WholeModule(const std::string &file, std::string *why)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    constexpr unsigned char kNativeClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    struct stat st;
    ElfW(Ehdr) header;
    bool whole = true;
    if (fstat(fd, &st) == 0 && pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == kNativeClass &&
        header.e_phentsize == sizeof(ElfW(Phdr))) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        // Where a run of bytes ends, at most the largest offset.
        auto end = [](uint64_t offset, uint64_t length) {
            return offset > UINT64_MAX - length ? UINT64_MAX : offset + length;
        };
        // The program headers first, then every loadable segment's bytes.
        uint64_t reach = end(header.e_phoff, uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)));
        const bool tableWhole = reach <= size;
        for (unsigned i = 0; tableWhole && i < header.e_phnum; ++i) {
            ElfW(Phdr) segment;
            const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof segment);
            if (pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment))
                break;
            if (segment.p_type == PT_LOAD)
                reach = std::max(reach, end(segment.p_offset, segment.p_filesz));
        }
        if (reach > size) {
            // A file cut short and a damaged header look the same from here:
            // bytes the headers place beyond the file's end.
            whole = false;
            *why = "the file is cut short or damaged: it holds " + std::to_string(size) + " bytes, its headers reach " +
                   (reach == UINT64_MAX ? std::string("past the largest offset") : "byte " + std::to_string(reach));
        }
    }
    close(fd);
    return whole;
}
#endif
} // namespace

PluginModule::~PluginModule() { Unload(); }

bool PluginModule::Load(const std::string &path)
{
    Unload();
    const std::string file = FilePath(path);
#if defined(_WIN32)
    handle_ = reinterpret_cast<void *>(LoadLibraryA(file.c_str()));
    if (!handle_) {
        error_ = "cannot load " + names::Shown(path) + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
#else
    std::string cut;
    if (!WholeModule(file, &cut)) {
        error_ = "cannot load " + names::Shown(path) + ": " + cut;
        return false;
    }
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // The loader's reason most often starts with the file's name, which
        // the message has already shown.
        const char *why = dlerror();
        std::string reason = why ? why : "";
        if (reason.compare(0, file.size() + 2, file + ": ") == 0)
            reason.erase(0, file.size() + 2);
        error_ = "cannot load " + names::Shown(path) + (reason.empty() ? "" : ": " + names::Shown(reason));
        return false;
    }
#endif
    LibDescription = Find<LibDescriptionFn>(handle_, "LibDescription");
    LibNumberClasses = Find<LibNumberClassesFn>(handle_, "LibNumberClasses");
    LibClassDesc = Find<LibClassDescFn>(handle_, "LibClassDesc");
    LibVersion = Find<LibVersionFn>(handle_, "LibVersion");
    CanAutoDefer = Find<CanAutoDeferFn>(handle_, "CanAutoDefer");
    std::string missing;
    const std::pair<bool, const char *> exports[] = {{LibDescription != nullptr, "LibDescription"},
                                                     {LibNumberClasses != nullptr, "LibNumberClasses"},
                                                     {LibClassDesc != nullptr, "LibClassDesc"},
                                                     {LibVersion != nullptr, "LibVersion"},
                                                     {CanAutoDefer != nullptr, "CanAutoDefer"}};
    for (const auto &[found, name] : exports)
        if (!found)
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (!missing.empty()) {
        error_ = names::Shown(path) + " is not a plug-in module: it lacks " +
                 (missing.find(',') == std::string::npos ? "the export " : "the exports ") + missing;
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
