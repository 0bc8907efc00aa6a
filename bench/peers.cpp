/*
 * Runs lib3ds and Assimp over bytes in memory or a file on disk and counts the materials they
 * produce; each half is compiled only when its macro is defined, and otherwise stubs answer -2.
 * For lib3ds, bytes in memory pass through stream callbacks whose state lives on the reading
 * function's stack, so the stream object is freed before that function returns. A result goes to a
 * Held as an untyped pointer with the function that frees it, which lets one owner type serve a
 * material chain, a lib3ds file and an importer.
 */
#include "peers.h"

#include <cstdio>
#include <cstring>

#if defined(VANTREL_BENCH_LIB3DS)
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#endif

#if defined(VANTREL_BENCH_ASSIMP)
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace bench::peers {

// `what` must not be the pointer already held: the release at the start would free it before it is
// stored again.
void Held::Keep(void *what, void (*free)(void *))
{
    Release();
    what_ = what;
    free_ = free;
}

void Held::Release()
{
    // An empty Held has a null free_, which must not be called. Clearing both fields afterwards
    // makes a second Release, or the destructor after one, do nothing.
    if (what_)
        free_(what_);
    what_ = nullptr;
    free_ = nullptr;
}

#if defined(VANTREL_BENCH_LIB3DS)

namespace {

// A read-only lib3ds stream over bytes in memory.
struct MemoryStream {
    const uint8_t *data;
    long size;
    // Stays between 0 and size: StreamSeek refuses a target outside and StreamRead stops at the
    // end.
    long at;
    // Once set it stays set for the life of the stream, so StreamError still reports a bad seek or
    // short read after later calls succeed.
    bool failed;
};

Lib3dsBool StreamError(void *self) { return static_cast<MemoryStream *>(self)->failed ? LIB3DS_TRUE : LIB3DS_FALSE; }

long StreamSeek(void *self, long offset, Lib3dsIoSeek origin)
{
    auto *s = static_cast<MemoryStream *>(self);
    long base = 0;
    switch (origin) {
    case LIB3DS_SEEK_SET: base = 0; break;
    case LIB3DS_SEEK_CUR: base = s->at; break;
    case LIB3DS_SEEK_END: base = s->size; break;
    }
    const long to = base + offset;
    // The end itself is a valid position: with 100 bytes a seek to 100 passes and one to 101
    // fails, leaving `at` where it was.
    if (to < 0 || to > s->size) {
        s->failed = true;
        return -1;
    }
    s->at = to;
    return 0;
}

long StreamTell(void *self) { return static_cast<MemoryStream *>(self)->at; }

size_t StreamRead(void *self, void *buffer, size_t size)
{
    auto *s = static_cast<MemoryStream *>(self);
    // Cannot be negative before the cast, since `at` never passes size. With 10 bytes and `at` at
    // 8, a request for 4 copies 2, moves `at` to 10 and marks the stream failed.
    const size_t left = static_cast<size_t>(s->size - s->at);
    const size_t n = size < left ? size : left;
    std::memcpy(buffer, s->data + s->at, n);
    s->at += static_cast<long>(n);
    if (n < size)
        s->failed = true;
    return n;
}

size_t StreamWrite(void *, const void *, size_t) { return 0; }

Lib3dsIo *OpenMemory(MemoryStream &s, const std::vector<uint8_t> &bytes)
{
    // Only pointers are kept here: the bytes and `s` must both outlive the Lib3dsIo that is
    // returned.
    s = MemoryStream{bytes.data(), static_cast<long>(bytes.size()), 0, false};
    return lib3ds_io_new(&s, StreamError, StreamSeek, StreamTell, StreamRead, StreamWrite);
}

int CountMaterials(Lib3dsFile *file)
{
    int n = 0;
    for (Lib3dsMaterial *m = file->materials; m; m = m->next)
        ++n;
    return n;
}

void FreeFile(void *file) { lib3ds_file_free(static_cast<Lib3dsFile *>(file)); }

// Materials read one by one, chained through their own links.
void FreeMaterials(void *first)
{
    for (auto *m = static_cast<Lib3dsMaterial *>(first); m;) {
        // The link lives inside the material, so it is read before the material is freed.
        Lib3dsMaterial *next = m->next;
        lib3ds_material_free(m);
        m = next;
    }
}

} // namespace

bool HaveLib3ds() { return true; }

int Lib3dsReadLibrary(const std::vector<uint8_t> &mli, Held &held)
{
    MemoryStream s;
    Lib3dsIo *io = OpenMemory(s, mli);
    int n = 0;
    Lib3dsChunk c;
    if (!lib3ds_chunk_read_start(&c, LIB3DS_MLIBMAGIC, io)) {
        lib3ds_io_free(io);
        std::fprintf(stderr, "lib3ds: no material library\n");
        return -1;
    }
    Lib3dsMaterial *first = nullptr, *last = nullptr;
    Lib3dsWord chunk;
    while ((chunk = lib3ds_chunk_read_next(&c, io)) != 0) {
        if (chunk == LIB3DS_MAT_ENTRY) {
            // Steps back over the chunk header just read, because lib3ds_material_read reads that
            // header itself.
            lib3ds_chunk_read_reset(&c, io);
            Lib3dsMaterial *m = lib3ds_material_new();
            (last ? last->next : first) = m;
            // The material joins the chain before it is read, so on failure FreeMaterials also
            // frees the one that was only partly read.
            last = m;
            if (!lib3ds_material_read(m, io)) {
                lib3ds_io_free(io);
                FreeMaterials(first);
                std::fprintf(stderr, "lib3ds: material %d not read\n", n);
                return -1;
            }
            ++n;
        } else {
            lib3ds_chunk_unknown(chunk);
        }
    }
    lib3ds_chunk_read_end(&c, io);
    lib3ds_io_free(io);
    // Reached only on success: after a failure `held` still has its earlier result. A library
    // without materials keeps a null pointer and answers 0.
    held.Keep(first, FreeMaterials);
    return n;
}

int Lib3dsLoadFile(const char *path, Held &held)
{
    Lib3dsFile *file = lib3ds_file_load(path);
    if (!file) {
        std::fprintf(stderr, "lib3ds: %s not loaded\n", path);
        return -1;
    }
    held.Keep(file, FreeFile);
    return CountMaterials(file);
}

int Lib3dsReadFileFromMemory(const std::vector<uint8_t> &threeDs, Held &held)
{
    MemoryStream s;
    Lib3dsIo *io = OpenMemory(s, threeDs);
    Lib3dsFile *file = lib3ds_file_new();
    const Lib3dsBool ok = lib3ds_file_read(file, io);
    lib3ds_io_free(io);
    // Kept before the result is checked, so a file that failed to read is freed by `held` too.
    // Unlike the other two lib3ds readers, a failure here also replaces the earlier result.
    held.Keep(file, FreeFile);
    if (!ok) {
        std::fprintf(stderr, "lib3ds: 3DS file in memory not read\n");
        return -1;
    }
    return CountMaterials(file);
}

#else

bool HaveLib3ds() { return false; }
int Lib3dsReadLibrary(const std::vector<uint8_t> &, Held &) { return -2; }
int Lib3dsLoadFile(const char *, Held &) { return -2; }
int Lib3dsReadFileFromMemory(const std::vector<uint8_t> &, Held &) { return -2; }

#endif

#if defined(VANTREL_BENCH_ASSIMP)

namespace {
void FreeImporter(void *importer) { delete static_cast<Assimp::Importer *>(importer); }

// A new importer, kept with the scene it will own.
Assimp::Importer &NewImporter(Held &held)
{
    auto *importer = new Assimp::Importer;
    // Held before any reading, so the importer is still alive for its error string when the read
    // fails, and is freed either way.
    held.Keep(importer, FreeImporter);
    return *importer;
}

int Materials(const aiScene *scene, Assimp::Importer &importer)
{
    if (!scene) {
        std::fprintf(stderr, "assimp: %s\n", importer.GetErrorString());
        return -1;
    }
    return static_cast<int>(scene->mNumMaterials);
}
} // namespace

bool HaveAssimp() { return true; }

int AssimpReadFile(const char *path, Held &held)
{
    Assimp::Importer &importer = NewImporter(held);
    return Materials(importer.ReadFile(path, 0), importer);
}

int AssimpReadFileFromMemory(const std::vector<uint8_t> &threeDs, Held &held)
{
    Assimp::Importer &importer = NewImporter(held);
    // Bytes in memory have no file name, so the "3ds" hint tells Assimp which format to expect.
    return Materials(importer.ReadFileFromMemory(threeDs.data(), threeDs.size(), 0, "3ds"), importer);
}

#else

bool HaveAssimp() { return false; }
int AssimpReadFile(const char *, Held &) { return -2; }
int AssimpReadFileFromMemory(const std::vector<uint8_t> &, Held &) { return -2; }

#endif

} // namespace bench::peers
