// Speed and memory of the import, side by side with the limit and with the
// readers a user would pick instead, on libraries made in code.
//
//   bench/vantrel_bench [--cold] [--no-memory] [--no-summary] [benchmark flags]
//
// --cold hands the process's free memory back to the system before every
// measured run, so that each takes its pages fresh as a new process does;
// by default freed memory stays with the process (warm), and each
// measurement comes after runs of its own that are not measured.
//
// The time of a run ends when the reader has answered: what it made (the
// host's objects, a peer's materials or scene) is freed outside the timer.
//
// Every measurement is named WHAT/SET/ENTRIES. After the benchmarks a
// summary gives the time per entry of each, its ratio to the whole import,
// how it grows from the smallest to the largest library, and the peak heap
// of the import and of the reader, counted at the allocator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <malloc.h>

#include "builder/builder.h"
#include "builder/material_table.h"
#include "floor_walk.h"
#include "heap_counter.h"
#include "peers.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "reader/reader.h"
#include "standin/blocks.h"
#include "standin/model.h"
#include "synthetic.h"

// The plug-in's code is linked here without the module's entry.
HINSTANCE ModuleInstance = nullptr;

namespace {

using bench::EntrySet;

constexpr int kSizes[] = {1000, 20000, 200000};
// lib3ds's file loader inserts every material into a list kept sorted by
// name, which is quadratic; assimp holds several hundred MiB at 20,000
// entries. Both are run up to this size.
constexpr int kLargestPeerSize = 20000;
constexpr int kTargetSize = 20000;
constexpr double kWarmUpSeconds = 0.1;

// One library in memory and on disk, made on first use.
struct Fixture {
    bench::SyntheticLibrary lib;
    std::unique_ptr<bench::ScratchFile> mliFile;
    std::unique_ptr<bench::ScratchFile> threeDsFile;
};

Fixture &Get(EntrySet set, int entries)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[{static_cast<int>(set), entries}];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->lib = bench::MakeLibrary(set, entries);
        slot->mliFile = std::make_unique<bench::ScratchFile>(slot->lib.mli, ".mli");
        slot->threeDsFile = std::make_unique<bench::ScratchFile>(slot->lib.threeDs, ".3ds");
    }
    return *slot;
}

// With --cold every measured run starts with the process's free memory
// handed back to the system, so that it takes all its pages fresh, as the
// first import in a new process does. Without it (warm) freed memory stays
// with the process, as in a host that has been running a while.
bool coldPages = false;

void GiveBackFreeMemory()
{
    standin::ReleaseFreeBlocks();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// After what the previous run made has been freed, outside the timer.
// glibc keeps many of the small blocks freed in its fast bins and merges
// them only at the next request for a large block, which would put the
// previous run's clean-up inside the next run's time; one large request
// here has it done now (cold: the trim does it).
void Settle()
{
    if (coldPages) {
        GiveBackFreeMemory();
    } else {
        void *large = std::malloc(64 * 1024);
        benchmark::DoNotOptimize(large);
        std::free(large);
    }
}

// Before each measured run of the walks and of the reader alone, outside
// the timer.
void Prepare(benchmark::State &state)
{
    if (!coldPages)
        return;
    state.PauseTiming();
    GiveBackFreeMemory();
    state.ResumeTiming();
}

// Before each measured run of a peer, outside the timer: the previous
// run's result is freed, as the previous import's objects are by
// FreshSession.
void Prepare(benchmark::State &state, bench::peers::Held &held)
{
    state.PauseTiming();
    held.Release();
    Settle();
    state.ResumeTiming();
}

// A new session for the next import, outside the timed stretch. Starting
// over frees the previous import's objects, a few small blocks an entry
// (three for a basic entry).
standin::Session &FreshSession()
{
    standin::Session &s = standin::NewSession();
    Settle();
    return s;
}

int entriesSeen = 0;
int CountEntry(const MaterialRecord *)
{
    ++entriesSeen;
    return 1;
}

// The reader alone: the stream opened as ReadLibraryFile opens it, every
// complete entry handed to a builder that only counts it.
int ReadOnly(const char *path)
{
    FILE *f = OpenLibraryFile(path);
    if (!f)
        return -1;
    entriesSeen = 0;
    SetEntryBuilder(CountEntry);
    const int ok = ParseChunk(f, nullptr);
    std::fclose(f);
    SetEntryBuilder(nullptr);
    return ok ? entriesSeen : -1;
}

void Counters(benchmark::State &state, const Fixture &fx)
{
    const int64_t n = fx.lib.entries;
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.lib.mli.size()));
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

bool Expect(benchmark::State &state, long long got, long long want, const char *what)
{
    if (got == want)
        return true;
    char message[160];
    std::snprintf(message, sizeof message, "%s: %lld instead of %lld", what, got, want);
    state.SkipWithError(message);
    return false;
}

// --- ours -------------------------------------------------------------

void WholeImport(benchmark::State &state, EntrySet set, int entries)
{
    Fixture &fx = Get(set, entries);
    ImportOptions = {0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        standin::Session &s = FreshSession();
        state.ResumeTiming();
        const int result = ImportFile(fx.mliFile->path().c_str(), s.Import(), s.Core(), TRUE);
        if (!Expect(state, result, 1, "import result") ||
            !Expect(state, static_cast<long long>(s.library.size()), entries, "materials in the library"))
            break;
    }
    Counters(state, fx);
}

void ReadAndBuild(benchmark::State &state, EntrySet set, int entries)
{
    Fixture &fx = Get(set, entries);
    for (auto _ : state) {
        state.PauseTiming();
        FreshSession();
        state.ResumeTiming();
        const int result = ReadLibraryFile(fx.mliFile->path().c_str());
        if (!Expect(state, result, 1, "read result") ||
            !Expect(state, MaterialTableCount(), entries, "materials built"))
            break;
    }
    Counters(state, fx);
}

void ReaderAlone(benchmark::State &state, EntrySet set, int entries)
{
    Fixture &fx = Get(set, entries);
    for (auto _ : state) {
        Prepare(state);
        if (!Expect(state, ReadOnly(fx.mliFile->path().c_str()), entries, "entries read"))
            break;
    }
    Counters(state, fx);
}

void FloorMemory(benchmark::State &state, EntrySet set, int entries)
{
    Fixture &fx = Get(set, entries);
    for (auto _ : state) {
        Prepare(state);
        const size_t chunks = bench::WalkFromMemory(fx.lib.mli.data(), fx.lib.mli.size());
        benchmark::DoNotOptimize(chunks);
        if (!Expect(state, static_cast<long long>(chunks), static_cast<long long>(fx.lib.chunks), "chunks"))
            break;
    }
    Counters(state, fx);
}

// The walk through a stream `open` opens on the fixture's file.
using OpenStream = FILE *(*)(const char *path);

template <OpenStream open, bench::StepOver how>
void FloorStream(benchmark::State &state, EntrySet set, int entries)
{
    Fixture &fx = Get(set, entries);
    for (auto _ : state) {
        Prepare(state);
        FILE *f = open(fx.mliFile->path().c_str());
        const size_t chunks = f ? bench::WalkThroughStream(f, how) : 0;
        if (f)
            std::fclose(f);
        if (!Expect(state, static_cast<long long>(chunks), static_cast<long long>(fx.lib.chunks), "chunks"))
            break;
    }
    Counters(state, fx);
}

FILE *OpenDefaultStream(const char *path) { return std::fopen(path, "rb"); }

// Through a stream of the default settings, stepping over leaf bodies
// with fseek.
constexpr auto FloorStdio = FloorStream<OpenDefaultStream, bench::StepOver::Seek>;

// Through the stream as the import opens it, one fread for each header and
// each leaf body. The reader does better: it takes the stream's lock once
// and takes what lies in the stream's buffer straight from it.
constexpr auto FloorImportStream = FloorStream<OpenLibraryFile, bench::StepOver::Read>;

// --- the others --------------------------------------------------------

// A peer's read of a fixture: the number of materials it read, what it
// read kept in `held`.
using PeerRead = int (*)(const Fixture &, bench::peers::Held &);

// The peer's runs; `extra` is the number of materials it reads beyond the
// entries (assimp adds a default one).
template <PeerRead Read, int extra, const char *what>
void Peer(benchmark::State &state, EntrySet set, int entries)
{
    Fixture &fx = Get(set, entries);
    bench::peers::Held held;
    for (auto _ : state) {
        Prepare(state, held);
        if (!Expect(state, Read(fx, held), entries + extra, what))
            break;
    }
    Counters(state, fx);
}

int Lib3dsChunksRead(const Fixture &fx, bench::peers::Held &held)
{
    return bench::peers::Lib3dsReadLibrary(fx.lib.mli, held);
}
int Lib3dsLoadRead(const Fixture &fx, bench::peers::Held &held)
{
    return bench::peers::Lib3dsLoadFile(fx.threeDsFile->path().c_str(), held);
}
int Lib3dsMemoryRead(const Fixture &fx, bench::peers::Held &held)
{
    return bench::peers::Lib3dsReadFileFromMemory(fx.lib.threeDs, held);
}
int AssimpFileRead(const Fixture &fx, bench::peers::Held &held)
{
    return bench::peers::AssimpReadFile(fx.threeDsFile->path().c_str(), held);
}
int AssimpMemoryRead(const Fixture &fx, bench::peers::Held &held)
{
    return bench::peers::AssimpReadFileFromMemory(fx.lib.threeDs, held);
}

constexpr char kLib3dsMaterials[] = "lib3ds materials";
constexpr char kAssimpMaterials[] = "assimp materials";

// --- registration ------------------------------------------------------

typedef void (*Measure)(benchmark::State &, EntrySet, int);

struct Row {
    const char *name;
    const char *label;
    Measure measure;
    int largest; // largest library it runs on
    bool available;
};

std::vector<Row> Rows()
{
    const bool lib3ds = bench::peers::HaveLib3ds(), assimp = bench::peers::HaveAssimp();
    return {
        {"vantrel_import", "vantrel: whole import (ImportFile, stand-in host)", WholeImport, 200000, true},
        {"vantrel_read_build", "vantrel: reader and builders (ReadLibraryFile)", ReadAndBuild, 200000, true},
        {"vantrel_reader", "vantrel: reader alone (no-op entry builder)", ReaderAlone, 200000, true},
        {"floor_walk_memory", "floor: bare walk of the chunk tree in memory", FloorMemory, 200000, true},
        {"floor_walk_stdio", "bare walk through stdio (fread + fseek)", FloorStdio, 200000, true},
        {"floor_walk_import_stream", "bare walk through the import's stream (freads)", FloorImportStream, 200000,
         true},
        {"lib3ds_chunks_memory", "lib3ds: chunk + material functions, memory",
         Peer<Lib3dsChunksRead, 0, kLib3dsMaterials>, 200000, lib3ds},
        {"lib3ds_file_load", "lib3ds: file loader (lib3ds_file_load)", Peer<Lib3dsLoadRead, 0, kLib3dsMaterials>,
         kLargestPeerSize, lib3ds},
        {"lib3ds_file_read_memory", "lib3ds: lib3ds_file_read from memory",
         Peer<Lib3dsMemoryRead, 0, kLib3dsMaterials>, kLargestPeerSize, lib3ds},
        // Every entry, and the default material assimp adds.
        {"assimp_read_file", "assimp: Importer::ReadFile", Peer<AssimpFileRead, 1, kAssimpMaterials>,
         kLargestPeerSize, assimp},
        {"assimp_read_memory", "assimp: Importer::ReadFileFromMemory", Peer<AssimpMemoryRead, 1, kAssimpMaterials>,
         kLargestPeerSize, assimp},
    };
}

std::string RunName(const char *what, EntrySet set, int entries)
{
    return std::string(what) + "/" + bench::SetName(set) + "/" + std::to_string(entries);
}

void RegisterAll()
{
    for (EntrySet set : {EntrySet::Basic, EntrySet::Rich}) {
        for (int entries : kSizes) {
            for (const Row &row : Rows()) {
                if (!row.available || entries > row.largest)
                    continue;
                benchmark::internal::Benchmark *b =
                    benchmark::RegisterBenchmark(RunName(row.name, set, entries).c_str(), row.measure, set, entries)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                // Warm: what is measured comes after a run that is not, so
                // that even a run long enough to be measured alone (the
                // largest libraries) finds the memory the earlier runs left.
                if (!coldPages)
                    b->MinWarmUpTime(kWarmUpSeconds);
            }
        }
    }
}

// --- the summary -------------------------------------------------------

// Seconds per iteration of every run reported, by name without the
// suffixes (warm-up time, "/real_time"); with repetitions, the median.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            std::string name = run.run_name.function_name;
            const double s = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median || !seconds.count(name) || run.repetitions <= 1)
                seconds[name] = s;
        }
    }
};

std::string Thousands(long long v)
{
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return v < 0 ? "-" + out : out;
}

std::string PerEntry(double seconds, int entries)
{
    char buf[32];
    const double ns = seconds / entries * 1e9;
    if (ns >= 10000)
        std::snprintf(buf, sizeof buf, "%8.1f us", ns / 1000);
    else
        std::snprintf(buf, sizeof buf, "%8.0f ns", ns);
    return buf;
}

void PrintSummary(const Collector &c)
{
    const auto find = [&](const char *what, EntrySet set, int entries) -> double {
        const auto it = c.seconds.find(RunName(what, set, entries));
        return it == c.seconds.end() ? -1.0 : it->second;
    };
    std::printf("\n=== Summary (%s memory): time per entry; ratio = that time / the whole import's ===\n",
                coldPages ? "cold" : "warm");
    for (EntrySet set : {EntrySet::Basic, EntrySet::Rich}) {
        for (int entries : kSizes) {
            const double import = find("vantrel_import", set, entries);
            bool any = false;
            for (const Row &row : Rows())
                any = any || find(row.name, set, entries) >= 0;
            if (!any)
                continue;
            const Fixture &fx = Get(set, entries);
            std::printf("\n%s set, %s entries (%.1f MB, %s chunks):\n", bench::SetName(set),
                        Thousands(entries).c_str(), static_cast<double>(fx.lib.mli.size()) / 1e6,
                        Thousands(static_cast<long long>(fx.lib.chunks)).c_str());
            std::printf("  %-48s %11s %9s %8s\n", "", "per entry", "total", "ratio");
            for (const Row &row : Rows()) {
                const double s = find(row.name, set, entries);
                if (s < 0)
                    continue;
                char ratio[16] = "";
                if (import > 0)
                    std::snprintf(ratio, sizeof ratio, "%8.2f", s / import);
                std::printf("  %-48s %11s %7.4f s %8s\n", row.label, PerEntry(s, entries).c_str(), s, ratio);
            }
        }
    }

    std::printf("\n=== Growth of the time per entry, %s -> %s entries (1.00 = flat) ===\n",
                Thousands(kSizes[0]).c_str(), Thousands(kSizes[2]).c_str());
    for (EntrySet set : {EntrySet::Basic, EntrySet::Rich}) {
        for (const Row &row : Rows()) {
            const double small = find(row.name, set, kSizes[0]);
            const double large = find(row.name, set, kSizes[2]);
            const double middle = find(row.name, set, kSizes[1]);
            if (small <= 0 || (large <= 0 && middle <= 0))
                continue;
            const double perSmall = small / kSizes[0];
            std::printf("  %-6s %-48s", bench::SetName(set), row.label);
            if (middle > 0)
                std::printf("  x%.2f at 20,000", middle / kSizes[1] / perSmall);
            else
                std::printf("  %16s", "");
            if (large > 0)
                std::printf("  x%.2f at 200,000", large / kSizes[2] / perSmall);
            std::printf("\n");
        }
    }

    std::printf("\n=== Targets, %s entries (ratio of times in this run) ===\n", Thousands(kTargetSize).c_str());
    for (EntrySet set : {EntrySet::Basic, EntrySet::Rich}) {
        const double import = find("vantrel_import", set, kTargetSize);
        if (import <= 0)
            continue;
        const auto line = [&](const char *what, const char *text, double want, bool aboveIsGood) {
            const double s = find(what, set, kTargetSize);
            if (s <= 0)
                return;
            const double r = aboveIsGood ? s / import : import / s;
            const bool met = aboveIsGood ? r >= want : r <= want;
            std::printf("  %-6s %-52s %7.2f (%s %.0f: %s)\n", bench::SetName(set), text, r,
                        aboveIsGood ? "want >=" : "want <=", want, met ? "met" : "NOT met");
        };
        line("lib3ds_chunks_memory", "lib3ds chunk functions (memory) / whole import", 1.0, true);
        line("lib3ds_file_load", "lib3ds file loader / whole import", 10.0, true);
        line("assimp_read_file", "assimp ReadFile / whole import", 10.0, true);
        line("assimp_read_memory", "assimp ReadFileFromMemory / whole import", 10.0, true);
        line("floor_walk_memory", "whole import / bare walk in memory", 5.0, false);
    }
}

// --- memory ------------------------------------------------------------

size_t MallinfoInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#else
    return 0;
#endif
}

std::string Bytes(long long b)
{
    char buf[32];
    if (b >= 10ll * 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(b) / (1024.0 * 1024.0));
    else if (b >= 10 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f KiB", static_cast<double>(b) / 1024.0);
    else
        std::snprintf(buf, sizeof buf, "%lld B", b);
    return buf;
}

template <class F>
bench::heap::Figures Counted(F f)
{
    bench::heap::Start();
    f();
    bench::heap::Figures got = bench::heap::Read();
    bench::heap::Stop();
    return got;
}

void PrintMemory()
{
    if (!bench::heap::Available()) {
        std::printf("\n(no counting allocator on this platform: memory not measured)\n");
        return;
    }
    std::printf("\n=== Peak heap, counted at the allocator (what the code added at its peak) ===\n");
    std::printf("  %-6s %9s  %-44s %11s %11s %10s\n", "set", "entries", "what", "peak", "per entry", "blocks");
    for (EntrySet set : {EntrySet::Basic, EntrySet::Rich}) {
        for (int entries : kSizes) {
            Fixture &fx = Get(set, entries);
            const char *path = fx.mliFile->path().c_str();
            const auto row = [&](const char *what, const bench::heap::Figures &f) {
                std::printf("  %-6s %9s  %-44s %11s %11s %10s\n", bench::SetName(set), Thousands(entries).c_str(),
                            what, Bytes(f.peakBytes).c_str(), Bytes(f.peakBytes / entries).c_str(),
                            Thousands(f.allocations).c_str());
            };

            // The host's blocks of earlier runs go back first, so that the
            // count sees the import take every slab it needs.
            standin::Session &s = standin::NewSession();
            standin::ReleaseFreeBlocks();
            ImportOptions = {0, 0};
            const std::size_t slabsBefore = standin::BlockBytesHeld();
            bench::heap::Figures whole = Counted([&] { ImportFile(path, s.Import(), s.Core(), TRUE); });
#if defined(__linux__)
            // There the host's slabs are mapped straight from the system,
            // past the counting allocator: their bytes are added (an import
            // only ever adds slabs, so they peak at its end), not their
            // number.
            whole.peakBytes += static_cast<long long>(standin::BlockBytesHeld() - slabsBefore);
#else
            (void)slabsBefore;
#endif
            row("vantrel whole import (host objects included)", whole);
            standin::NewSession();

            // The reader's own memory: the allocator's count, the reader's own
            // count of its blocks, and the arena in use before and after.
            ResetReaderPeak();
            const size_t before = MallinfoInUse();
            const bench::heap::Figures reader = Counted([&] { ReadOnly(path); });
            const size_t after = MallinfoInUse();
            row("vantrel reader alone", reader);
            std::printf("  %-6s %9s  %-44s %11s   (arena in use after - before: %lld B)\n", "", "",
                        "  of which the reader's map slots and SXP", Bytes(static_cast<long long>(ReaderMemoryUse().peakBytes)).c_str(),
                        static_cast<long long>(after) - static_cast<long long>(before));

            // A peer's count ends after its result is freed: the peak is the
            // same.
            bench::peers::Held held;
            const auto peer = [&](PeerRead read) {
                return Counted([&] {
                    read(fx, held);
                    held.Release();
                });
            };
            if (bench::peers::HaveLib3ds()) {
                row("lib3ds chunk + material functions, memory", peer(Lib3dsChunksRead));
                if (entries <= kLargestPeerSize)
                    row("lib3ds file loader", peer(Lib3dsLoadRead));
            }
            if (bench::peers::HaveAssimp() && entries <= kLargestPeerSize)
                row("assimp ReadFile", peer(AssimpFileRead));
        }
    }
}

bool TakeFlag(int &argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const bool noMemory = TakeFlag(argc, argv, "--no-memory");
    coldPages = TakeFlag(argc, argv, "--cold");
#if defined(__GLIBC__)
    // Warm: freed memory stays with the process, so that a measured run
    // does not depend on whether the allocator happened to hand pages back
    // to the system after the previous one.
    if (!coldPages) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }
#endif
    const bool noSummary = TakeFlag(argc, argv, "--no-summary");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    if (!noSummary)
        PrintSummary(collector);
    if (!noMemory)
        PrintMemory();
    benchmark::Shutdown();
    return 0;
}
