// Writes a synthetic material library of the benchmarks to a file, for
// timing the command-line host on it:
//   vantrel_make_library [--rich] [--3ds] ENTRIES FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "synthetic.h"

// Takes the flags in any position and reads the first two other arguments as the entry count and
// the path. A third one clears the count and ends the loop, so it leads to the usage text, as a
// missing argument does. The count must be a number to its last character: "12x" leaves the end
// pointer on the x and is refused. The upper limit also keeps the cast to int in range. Bad
// arguments exit with 2, a failed write with 1.
int main(int argc, char **argv)
{
    bench::EntrySet set = bench::EntrySet::Basic;
    bool threeDs = false;
    const char *count = nullptr, *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rich") == 0)
            set = bench::EntrySet::Rich;
        else if (std::strcmp(argv[i], "--3ds") == 0)
            threeDs = true;
        else if (!count)
            count = argv[i];
        else if (!path)
            path = argv[i];
        else
            count = nullptr, i = argc;
    }
    char *end = nullptr;
    const long entries = count ? std::strtol(count, &end, 10) : -1;
    if (!count || !path || *end || entries < 0 || entries > 5000000) {
        std::fprintf(stderr, "usage: vantrel_make_library [--rich] [--3ds] ENTRIES FILE\n"
                             "  ENTRIES from 0 to 5,000,000; --3ds writes the entries inside a 3DS file\n");
        return 2;
    }
    const bench::SyntheticLibrary lib = bench::MakeLibrary(set, static_cast<int>(entries));
    if (!bench::WriteFile(path, threeDs ? lib.threeDs : lib.mli)) {
        std::fprintf(stderr, "vantrel_make_library: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: %ld %s entries, %zu bytes, %zu chunks\n", path, entries, bench::SetName(set),
                (threeDs ? lib.threeDs : lib.mli).size(), lib.chunks);
    return 0;
}
