// The chunk inspector of `vantrel chunks` over arbitrary bytes, checked
// against the reader itself: both must agree on whether an import's read
// succeeds and on how many materials it builds; its walk that keeps no
// lines against its whole walk; and the materials numbered in the report.
#include <string>

#include "harness.h"
#include "reader/reader.h"
#include "tools/chunks.h"

namespace {

int entriesBuilt = 0;

int CountEntry(const MaterialRecord *)
{
    ++entriesBuilt;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const chunks::Report report = chunks::Inspect(data, size);
    const std::string text = chunks::FormatReport(report, "input");
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(report.readResult == 1 || !report.whole); // a failure is a break
    FUZZ_CHECK(report.lines.size() <= size / 2 + 8);     // a line per header, and a few marks

    // Each entry built, and only those, is numbered on its line, in order.
    int numbered = 0;
    for (const chunks::Line &l : report.lines) {
        const std::string mark = " -> material " + std::to_string(numbered + 1);
        if (l.text.size() >= mark.size() && l.text.compare(l.text.size() - mark.size(), mark.size(), mark) == 0)
            ++numbered;
    }
    FUZZ_CHECK(numbered == report.materialsBuilt);

    // The walk that keeps only the verdict, which a failed import's message
    // is chosen by, tells the same.
    const chunks::Report verdict = chunks::Verdict(data, size);
    FUZZ_CHECK(verdict.lines.empty());
    FUZZ_CHECK(verdict.readResult == report.readResult && verdict.materialsBuilt == report.materialsBuilt);
    FUZZ_CHECK(verdict.whole == report.whole && verdict.failOffset == report.failOffset);
    FUZZ_CHECK(verdict.failure == report.failure);

    entriesBuilt = 0;
    SetEntryBuilder(CountEntry);
    FILE *f = fuzz::OpenBytes(data, size);
    FUZZ_CHECK(f);
    const int result = ParseChunk(f, nullptr);
    std::fclose(f);
    ReleaseReaderState();
    if (result != report.readResult || entriesBuilt != report.materialsBuilt) {
        std::fprintf(stderr, "the reader answers %d with %d entries; the inspector says %d with %d\n%s", result,
                     entriesBuilt, report.readResult, report.materialsBuilt, text.c_str());
        std::abort();
    }
    return 0;
}
