// Writes the fuzz targets' seed corpora and their dictionary from the test
// fixtures and the reader's identifier table, so that no binary input is
// kept in the repository:
//
//   vantrel_fuzz_seeds OUTDIR
//
//   OUTDIR/reader/   one file per fixture (for the reader and the chunk inspector)
//   OUTDIR/import/   each fixture followed by a few option bytes (see fuzz_import.cpp)
//   OUTDIR/mli.dict  every chunk identifier the reader knows, and a few lengths
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "reader/chunk_ids.h"
#include "support/fixtures.h"

namespace {

bool Write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool MakeDir(const std::string &path) { return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST; }

std::string Escaped(const std::vector<uint8_t> &bytes)
{
    std::string s;
    char buf[8];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "\\x%02X", b);
        s += buf;
    }
    return s;
}

std::vector<uint8_t> Le(uint32_t v, int n)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// Option bytes of the import target: prompts suppressed with nothing set;
// scene entries and a new library; the dialog confirmed with its start
// state; the dialog cancelled; gamma on with no SXP textures and a dialog
// that asks for spheres; a host that gives one node only.
constexpr uint8_t kImportOptions[] = {0x00, 0x06, 0x01, 0x09, 0x33, 0x82};

std::string Dictionary()
{
    std::string d = "# Every chunk identifier the reader knows (reader/chunk_ids.h), little-endian.\n";
    char line[128];
    for (const ChunkInfo &c : kChunkTable) {
        std::snprintf(line, sizeof line, "id_%04X=\"%s\"\n", c.id, Escaped(Le(c.id, 2)).c_str());
        d += line;
    }
    d += "# Lengths: a bare header, the fixed payloads, a length below the header, the largest.\n";
    for (uint32_t length : {0u, 5u, 6u, 7u, 8u, 9u, 10u, 18u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::snprintf(line, sizeof line, "len_%u=\"%s\"\n", length, Escaped(Le(length, 4)).c_str());
        d += line;
    }
    d += "# SXP file names, which choose the procedural texture.\n";
    d += "sxp_ext=\".SXP\\x00\"\n";
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_fuzz_seeds OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!MakeDir(dir) || !MakeDir(dir + "/reader") || !MakeDir(dir + "/import")) {
        std::fprintf(stderr, "vantrel_fuzz_seeds: cannot make folders in %s\n", dir.c_str());
        return 1;
    }
    bool ok = true;
    int written = 0;
    for (const vt::Fixture &f : vt::AllFixtures()) {
        ok = ok && Write(dir + "/reader/" + f.name + ".mli", f.bytes);
        ++written;
        for (uint8_t option : kImportOptions) {
            std::vector<uint8_t> withOptions = f.bytes;
            withOptions.push_back(option);
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%02x", option);
            ok = ok && Write(dir + "/import/" + f.name + suffix, withOptions);
            ++written;
        }
    }
    const std::string dictionary = Dictionary();
    ok = ok && Write(dir + "/mli.dict", std::vector<uint8_t>(dictionary.begin(), dictionary.end()));
    if (!ok) {
        std::fprintf(stderr, "vantrel_fuzz_seeds: cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::printf("wrote %d seeds and mli.dict into %s\n", written, dir.c_str());
    return 0;
}
