// Runs a fuzz harness over files and corpus folders without libFuzzer, so
// that any build (gcc included) replays a corpus:
//
//   fuzz_<name>_replay FILE-OR-FOLDER...
//
// Folders are read recursively, in name order. Arguments that start with
// '-' are libFuzzer options and are ignored. Exit status 0 when at least
// one input ran (a broken check aborts), 1 when there was none or a path
// cannot be read.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "harness.h"

namespace {

bool ReadFile(const std::string &path, std::vector<uint8_t> &out)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.size() > 1 && a[0] == '-')
            continue;
        std::error_code ec;
        if (std::filesystem::is_directory(a, ec)) {
            std::vector<std::string> found;
            for (const auto &e : std::filesystem::recursive_directory_iterator(a, ec))
                if (e.is_regular_file())
                    found.push_back(e.path().string());
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else {
            inputs.push_back(a);
        }
    }
    size_t ran = 0;
    for (const std::string &path : inputs) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++ran;
    }
    std::printf("replayed %zu inputs\n", ran);
    return ran > 0 ? 0 : 1;
}
