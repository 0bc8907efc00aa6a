// `vantrel chunks FILE`: the chunk tree of a material library as the
// reader walks it, with the decoded values of its leaves and marks where
// the structure breaks.
//
// The whole file is read into memory and walked with a bounded cursor, the
// way the reader walks the stream: the same identifier table (reader/
// chunk_ids.h), the same places, the same 32-bit remaining counts. So the
// inspector also tells whether an import reads the file and how many
// materials it builds before it stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chunks {

enum class LineKind {
    Chunk,   // a chunk the reader reads, peeks or skips
    Break,   // the structure breaks here; the reader goes on
    Failure, // the reader fails here and the read ends
    Note,    // something worth knowing that breaks nothing
};

struct Line {
    LineKind kind = LineKind::Chunk;
    uint64_t offset = 0; // of the chunk's header, or of the problem
    int depth = 0;       // 0 for the first chunk of the file
    uint16_t id = 0;     // chunks only
    uint32_t length = 0; // chunks only: the length field
    std::string text;    // the chunk's name and value, or what was expected
};

struct Report {
    size_t fileSize = 0;
    std::vector<Line> lines;
    // The structure is whole: no Break and no Failure line.
    bool whole = true;
    // What an import's read answers (1 or 0), and how many materials it
    // builds, also when it fails later.
    int readResult = 0;
    int materialsBuilt = 0;
    // Where and why the read fails, when it does.
    uint64_t failOffset = 0;
    std::string failure;
};

// Walks the bytes of a whole file. Never reads outside them.
Report Inspect(const uint8_t *bytes, size_t size);

// The same walk giving each line to `take` as soon as it is final, in the
// report's order; the report returned holds no lines. The walk holds no
// more than a few lines at a time, whatever the file.
using LineTaker = std::function<void(const Line &)>;
Report Inspect(const uint8_t *bytes, size_t size, const LineTaker &take);

// The same walk keeping no lines: what an import's read answers, how many
// materials it builds, where and why it fails, in memory that does not grow
// with the file.
Report Verdict(const uint8_t *bytes, size_t size);

// The report as text: a heading with the file's name and size, one line per
// chunk (offset, identifier, length, the name indented by depth, the
// value), the marks, and a last line saying what an import does.
std::string FormatReport(const Report &report, const std::string &fileName);

// Its parts: the heading, one line, the last line.
std::string FormatHeading(const std::string &fileName, size_t fileSize);
std::string FormatLine(const Line &line);
std::string FormatResult(const Report &report);

// What an import's read does with the file at `path`, as the inspector
// tells it. A pipe, socket or device is not opened again (OnceOnly): the
// import has taken what it gave, and a named pipe whose writer has gone
// would hold the open for ever. When the file cannot be opened or read,
// `reason` (when given) is ": " and the system's words for why; when the
// read fails, " at offset " and where.
enum class ImportRead { Reads, Fails, Unopenable, Unreadable, TooLarge, OnceOnly };
ImportRead ImportReadOf(const std::string &path, std::string *reason = nullptr);

// The identifier of the first chunk of the file at `path` when that chunk
// is no material library (0x3DAA), which an import reads nothing of; -1 for
// a library, a file too short for a chunk header, one that cannot be read
// again, and a pipe, socket or device (read once, by the import).
int FirstChunkNotALibrary(const std::string &path);

// The command: the arguments after "chunks". Exit status 0 when the
// structure is whole, 1 when it breaks or the file cannot be read, 2 for a
// usage error.
int RunChunksCommand(int argc, char **argv);

} // namespace chunks
