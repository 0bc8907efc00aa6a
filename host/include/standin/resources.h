// Compiled Win32 resources as the stand-in reads them: the .res file format
// a resource compiler writes, the classic dialog template and the version
// block, and the way from a module's instance handle to its resources.
//
// Every parser here takes untrusted bytes: it answers false on anything it
// cannot read in full and never reads outside the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../win32ui.h"

namespace standin {

// Resource types by ordinal.
constexpr uint16_t RES_TYPE_DIALOG = 5;
constexpr uint16_t RES_TYPE_VERSION = 16;

// A resource type or name, a control's class or title: either a 16-bit
// ordinal or a string (UTF-8 here; UTF-16 in the file).
struct HOSTAPI ResId {
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::string name;

    static ResId Ordinal(uint16_t n);
    static ResId Name(std::string s);
    bool operator==(const ResId &o) const;
    bool operator!=(const ResId &o) const { return !(*this == o); }
    // "#104" for an ordinal, the name itself otherwise.
    std::string Text() const;
};

// One entry of a .res file: its header fields and its data.
struct Resource {
    ResId type;
    ResId name;
    uint32_t dataVersion = 0;
    uint16_t memoryFlags = 0;
    uint16_t language = 0;
    uint32_t version = 0;
    uint32_t characteristics = 0;
    std::vector<uint8_t> data;
};

// Reads a whole .res file: a sequence of DWORD-aligned entries, each a
// header (data size, header size, type, name, further fields) and its data.
// The empty entry a .res file starts with is skipped.
HOSTAPI bool ParseResFile(const uint8_t *bytes, size_t size, std::vector<Resource> &out);

// The first resource of the type with the name (names compare without
// regard to case, as the system compares them); null when there is none.
HOSTAPI const Resource *FindResourceEntry(const std::vector<Resource> &resources, const ResId &type,
                                          const ResId &name);

// The name a caller passes as LPCSTR: an ordinal made with MAKEINTRESOURCEA,
// a "#123" string, or a name.
HOSTAPI ResId ResIdFromName(LPCSTR name);

// One control of a classic dialog template (DLGITEMTEMPLATE and what
// follows it).
struct DialogItemTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    ResId cls;   // ordinal: the atom of a predefined class (0x80 button, 0x82 static, ...)
    ResId title; // ordinal: a resource id (an icon for a static), else the text
    std::vector<uint8_t> creationData;
};

// A classic dialog template (DLGTEMPLATE, not the extended form).
struct DialogTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    ResId menu;  // no menu: an empty name
    ResId cls;   // the default dialog class: an empty name
    std::string title;
    bool hasFont = false; // DS_SETFONT
    uint16_t pointSize = 0;
    std::string face;
    std::vector<DialogItemTemplate> items;
};

HOSTAPI bool ParseDialogTemplate(const uint8_t *bytes, size_t size, DialogTemplate &out);

// The fixed part of a version block (VS_FIXEDFILEINFO).
struct FixedFileInfo {
    uint32_t signature = 0;
    uint32_t structVersion = 0;
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t fileFlagsMask = 0, fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0, fileSubtype = 0;
    uint32_t fileDateMS = 0, fileDateLS = 0;
};

// A version block: the fixed part, the string tables by their key
// ("040904B0"), each a map of field name to value, and the translations of
// VarFileInfo as (language, code page) pairs.
struct VersionInfo {
    FixedFileInfo fixed;
    std::map<std::string, std::map<std::string, std::string>> stringTables;
    std::vector<std::pair<uint16_t, uint16_t>> translations;
};

HOSTAPI bool ParseVersionInfo(const uint8_t *bytes, size_t size, VersionInfo &out);

// A module's compiled resources, found from its instance handle. First the
// resources registered for that handle (RegisterModuleResources); otherwise,
// where modules are ELF objects, the loaded object whose base address is the
// handle, which carries its .res file as a note (owner "Win32", type 1) in
// a section named .rsrc. False when the handle leads to no resources or
// they cannot be read.
HOSTAPI bool ModuleResources(HINSTANCE inst, std::vector<Resource> &out);

// Makes the bytes of a .res file the resources of an instance handle, as if
// a module with those resources were loaded there. Replaces what was
// registered for it before.
HOSTAPI void RegisterModuleResources(HINSTANCE inst, std::vector<uint8_t> resBytes);
HOSTAPI void UnregisterModuleResources(HINSTANCE inst);

// Reads a whole file into bytes; false when it cannot be read.
HOSTAPI bool ReadFileBytes(const std::string &path, std::vector<uint8_t> &out);

} // namespace standin
