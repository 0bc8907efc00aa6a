// Helpers of the dialog tests: the module's compiled resources as the build
// made them, instance handles with registered resources, and writers of
// .res files and dialog templates for hand-made cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/resources.h"
#include "standin/ui.h"

namespace dlgtest {

// The bytes of Vantrel.res from this build.
inline const std::vector<uint8_t> &CompiledRes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b;
        standin::ReadFileBytes(VANTREL_RES_FILE, b);
        return b;
    }();
    return bytes;
}

inline std::vector<standin::Resource> CompiledResources()
{
    std::vector<standin::Resource> out;
    EXPECT_TRUE(standin::ParseResFile(CompiledRes().data(), CompiledRes().size(), out))
        << "cannot read " << VANTREL_RES_FILE;
    return out;
}

// An instance handle whose resources are the given .res bytes while the
// object lives, as if a module with them were loaded there.
class FakeModule {
public:
    explicit FakeModule(std::vector<uint8_t> res)
    {
        standin::RegisterModuleResources(handle(), std::move(res));
    }
    ~FakeModule() { standin::UnregisterModuleResources(handle()); }
    FakeModule(const FakeModule &) = delete;
    FakeModule &operator=(const FakeModule &) = delete;
    HINSTANCE handle() const { return reinterpret_cast<HINSTANCE>(const_cast<FakeModule *>(this)); }
};

// Little-endian bytes with UTF-16 strings, aligned from their start.
class Bytes {
public:
    Bytes &u16(uint16_t v)
    {
        b_.push_back(static_cast<uint8_t>(v));
        b_.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes &u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    // ASCII text as UTF-16 with its NUL.
    Bytes &wstr(const std::string &s)
    {
        for (char c : s)
            u16(static_cast<uint8_t>(c));
        return u16(0);
    }
    // A resource id or class: ordinal (0xFFFF, n) or a string.
    Bytes &id(const standin::ResId &r) { return r.isOrdinal ? u16(0xFFFF).u16(r.ordinal) : wstr(r.name); }
    Bytes &align4()
    {
        while (b_.size() % 4)
            b_.push_back(0);
        return *this;
    }
    Bytes &raw(const std::vector<uint8_t> &v)
    {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    size_t size() const { return b_.size(); }
    const std::vector<uint8_t> &data() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

struct ResEntry {
    standin::ResId type;
    standin::ResId name;
    std::vector<uint8_t> data;
};

// A .res file: the empty entry, then each entry, as a resource compiler
// writes them.
inline std::vector<uint8_t> ResFile(const std::vector<ResEntry> &entries)
{
    Bytes out;
    out.u32(0).u32(32).u16(0xFFFF).u16(0).u16(0xFFFF).u16(0);
    out.u32(0).u16(0).u16(0).u32(0).u32(0);
    for (const ResEntry &e : entries) {
        Bytes header;
        header.id(e.type).id(e.name).align4();
        header.u32(0).u16(0x1030).u16(0x0409).u32(0).u32(0);
        out.u32(static_cast<uint32_t>(e.data.size())).u32(static_cast<uint32_t>(header.size() + 8));
        out.raw(header.data()).raw(e.data).align4();
    }
    return out.data();
}

struct ItemSpec {
    uint32_t style;
    int16_t x, y, cx, cy;
    uint16_t id;
    standin::ResId cls;
    std::string text;
};

constexpr uint32_t kButton = 0x80;
constexpr uint32_t kStatic = 0x82;

inline ItemSpec Item(uint32_t style, uint16_t id, uint16_t atom, const std::string &text,
                     int16_t x = 0, int16_t y = 0)
{
    return ItemSpec{style, x, y, 50, 10, id, standin::ResId::Ordinal(atom), text};
}

// A classic dialog template with the 8-point "MS Sans Serif" font.
inline std::vector<uint8_t> DialogTemplateBytes(uint32_t style, const std::string &caption,
                                                const std::vector<ItemSpec> &items,
                                                int16_t cx = 100, int16_t cy = 80)
{
    Bytes b;
    b.u32(style | 0x40).u32(0).u16(static_cast<uint16_t>(items.size()));
    b.u16(0).u16(0).u16(static_cast<uint16_t>(cx)).u16(static_cast<uint16_t>(cy));
    b.u16(0).u16(0).wstr(caption).u16(8).wstr("MS Sans Serif");
    for (const ItemSpec &i : items) {
        b.align4().u32(i.style).u32(0);
        b.u16(static_cast<uint16_t>(i.x)).u16(static_cast<uint16_t>(i.y));
        b.u16(static_cast<uint16_t>(i.cx)).u16(static_cast<uint16_t>(i.cy)).u16(i.id);
        b.id(i.cls).wstr(i.text).u16(0);
    }
    return b.data();
}

// A .res file holding one dialog.
inline std::vector<uint8_t> DialogRes(uint16_t name, const std::vector<uint8_t> &tmpl)
{
    return ResFile({{standin::ResId::Ordinal(standin::RES_TYPE_DIALOG), standin::ResId::Ordinal(name),
                     tmpl}});
}

// Styles of the hand-made templates.
constexpr uint32_t kChildVisible = 0x50000000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kTabStop = 0x00010000;
constexpr uint32_t kDisabled = 0x08000000;
constexpr uint32_t kPopupCaptionSysMenu = 0x90C80080;
constexpr uint32_t kPopupCaption = 0x90C00080;

} // namespace dlgtest
