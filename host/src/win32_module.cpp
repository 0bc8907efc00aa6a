// From a module's instance handle to its compiled resources.
//
// A module built for this host carries its .res file in an ELF note (owner
// "Win32", type 1) in a section named .rsrc, which the linker places in a
// PT_NOTE segment. The module's instance handle is its base address, so the
// lookup walks the loaded objects, takes the one whose lowest mapped address
// is the handle, and reads the note from its mapped image, much as the
// system reads resources from a mapped PE image.
#include "standin/resources.h"

#include <cstring>
#include <map>
#include <mutex>

#if !defined(_WIN32)
#  include <link.h>
#  include <unistd.h>
#endif

namespace standin {

namespace {

std::mutex registryLock;

std::map<HINSTANCE, std::vector<uint8_t>> &Registered()
{
    static std::map<HINSTANCE, std::vector<uint8_t>> registered;
    return registered;
}

#if !defined(_WIN32)

constexpr char NOTE_OWNER[] = "Win32";
constexpr uint32_t NOTE_TYPE_RES = 1;

// Walks the notes of one PT_NOTE segment, whose entries are aligned to
// align (4, or 8 in some segments); true with the .res bytes when the
// resource note is among them.
bool FindResourceNote(const uint8_t *seg, size_t size, size_t align, std::vector<uint8_t> &out)
{
    auto pad = [align](size_t n) { return (n + align - 1) & ~(align - 1); };
    size_t pos = 0;
    while (size - pos >= 12) {
        uint32_t nameSize = 0, descSize = 0, type = 0;
        std::memcpy(&nameSize, seg + pos, 4);
        std::memcpy(&descSize, seg + pos + 4, 4);
        std::memcpy(&type, seg + pos + 8, 4);
        pos += 12;
        if (size - pos < nameSize || size - pos < pad(nameSize))
            return false;
        const uint8_t *name = seg + pos;
        pos += pad(nameSize);
        if (size - pos < descSize)
            return false;
        const uint8_t *desc = seg + pos;
        if (type == NOTE_TYPE_RES && nameSize == sizeof NOTE_OWNER &&
            std::memcmp(name, NOTE_OWNER, sizeof NOTE_OWNER) == 0) {
            out.assign(desc, desc + descSize);
            return true;
        }
        if (size - pos < pad(descSize))
            return false;
        pos += pad(descSize);
    }
    return false;
}

struct Search {
    uintptr_t base = 0;
    uintptr_t pageSize = 0;
    bool noteFound = false;
    std::vector<uint8_t> bytes;
};

int VisitObject(struct dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<Search *>(data);
    // The object's lowest mapped address: the page where its first
    // loadable segment begins.
    bool haveLoad = false;
    uintptr_t lowest = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const uintptr_t start = (info->dlpi_addr + ph.p_vaddr) & ~(search->pageSize - 1);
        if (!haveLoad || start < lowest)
            lowest = start;
        haveLoad = true;
    }
    if (!haveLoad || lowest != search->base)
        return 0;
    for (int i = 0; i < info->dlpi_phnum && !search->noteFound; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE)
            continue;
        const auto *seg = reinterpret_cast<const uint8_t *>(info->dlpi_addr + ph.p_vaddr);
        const size_t align = ph.p_align == 8 ? 8 : 4;
        search->noteFound = FindResourceNote(seg, ph.p_memsz, align, search->bytes);
    }
    return 1;
}

bool LoadedModuleResources(HINSTANCE inst, std::vector<uint8_t> &bytes)
{
    Search search;
    search.base = reinterpret_cast<uintptr_t>(inst);
    search.pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    dl_iterate_phdr(VisitObject, &search);
    if (!search.noteFound)
        return false;
    bytes = std::move(search.bytes);
    return true;
}

#else

bool LoadedModuleResources(HINSTANCE, std::vector<uint8_t> &) { return false; }

#endif

} // namespace

void RegisterModuleResources(HINSTANCE inst, std::vector<uint8_t> resBytes)
{
    std::lock_guard<std::mutex> hold(registryLock);
    Registered()[inst] = std::move(resBytes);
}

void UnregisterModuleResources(HINSTANCE inst)
{
    std::lock_guard<std::mutex> hold(registryLock);
    Registered().erase(inst);
}

bool ModuleResources(HINSTANCE inst, std::vector<Resource> &out)
{
    out.clear();
    if (!inst)
        return false;
    std::vector<uint8_t> bytes;
    bool found = false;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        auto it = Registered().find(inst);
        if (it != Registered().end()) {
            bytes = it->second;
            found = true;
        }
    }
    if (!found && !LoadedModuleResources(inst, bytes))
        return false;
    return ParseResFile(bytes.data(), bytes.size(), out);
}

} // namespace standin
