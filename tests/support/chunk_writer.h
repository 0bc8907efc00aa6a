// Builds chunk trees in memory: begin(id) ... end() fills in the length;
// endWithLength() writes a chosen (wrong) length on purpose.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vt {

class ChunkWriter {
public:
    ChunkWriter &begin(uint16_t id)
    {
        u16(id);
        open_.push_back(buf_.size());
        u32(0);
        return *this;
    }
    ChunkWriter &end() { return close(static_cast<uint32_t>(buf_.size() - open_.back() + 2)); }
    ChunkWriter &endWithLength(uint32_t length) { return close(length); }

    ChunkWriter &u8(uint8_t v) { buf_.push_back(v); return *this; }
    ChunkWriter &u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    ChunkWriter &i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ChunkWriter &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    ChunkWriter &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ChunkWriter &f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    ChunkWriter &bytes(const void *p, size_t n)
    {
        const auto *b = static_cast<const uint8_t *>(p);
        buf_.insert(buf_.end(), b, b + n);
        return *this;
    }
    // The text and its NUL.
    ChunkWriter &str(const std::string &s) { return bytes(s.c_str(), s.size() + 1); }
    ChunkWriter &rgb(uint8_t r, uint8_t g, uint8_t b) { return u8(r).u8(g).u8(b); }

    // Whole chunks in one call.
    ChunkWriter &empty(uint16_t id) { return begin(id).end(); }
    ChunkWriter &strChunk(uint16_t id, const std::string &s) { return begin(id).str(s).end(); }
    ChunkWriter &u16Chunk(uint16_t id, uint16_t v) { return begin(id).u16(v).end(); }
    ChunkWriter &i16Chunk(uint16_t id, int16_t v) { return begin(id).i16(v).end(); }
    ChunkWriter &f32Chunk(uint16_t id, float v) { return begin(id).f32(v).end(); }
    ChunkWriter &rgbChunk(uint16_t id, uint8_t r, uint8_t g, uint8_t b)
    {
        return begin(id).rgb(r, g, b).end();
    }
    // A colour parent with one byte-colour leaf (0x0011).
    ChunkWriter &color(uint16_t parent, uint8_t r, uint8_t g, uint8_t b)
    {
        return begin(parent).rgbChunk(0x0011, r, g, b).end();
    }
    // A percentage parent with one integer leaf (0x0030).
    ChunkWriter &percent(uint16_t parent, int16_t v) { return begin(parent).i16Chunk(0x0030, v).end(); }
    ChunkWriter &name(const std::string &s) { return strChunk(0xA000, s); }

    const std::vector<uint8_t> &data() const { return buf_; }
    size_t size() const { return buf_.size(); }
    bool balanced() const { return open_.empty(); }

private:
    ChunkWriter &close(uint32_t length)
    {
        const size_t at = open_.back();
        open_.pop_back();
        for (int i = 0; i < 4; ++i)
            buf_[at + i] = static_cast<uint8_t>(length >> (8 * i));
        return *this;
    }

    std::vector<uint8_t> buf_;
    std::vector<size_t> open_;
};

// A read-only stream over bytes, as the reader gets from fopen "rb".
class MemoryFile {
public:
    explicit MemoryFile(const std::vector<uint8_t> &bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    FILE *get() const { return f_; }

private:
    std::vector<uint8_t> copy_;
    FILE *f_ = nullptr;
};

// Writes bytes to a new temporary file and answers its path; the file is
// removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t> &bytes, const std::string &suffix = ".mli");
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace vt
