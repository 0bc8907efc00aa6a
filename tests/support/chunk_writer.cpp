/*
 * Hands a test's bytes to code that reads a FILE stream or a named file, with one way for Windows
 * and another elsewhere. Each constructor throws when it cannot open its stream or file. Each
 * destructor undoes the opening, so the stream or path lasts as long as its object.
 */
#include "support/chunk_writer.h"

#include <cstdlib>
#include <stdexcept>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#else
#  include <unistd.h>
#endif

namespace vt {

#if defined(_WIN32)
namespace {
// A new file name in the temporary folder, unique to this process: the C
// run time's tmpfile() names collide between test programs running at once.
std::string UniqueTempPath(const char *kind, const std::string &suffix)
{
    const char *tmp = std::getenv("TEMP");
    static int serial = 0;
    return std::string(tmp ? tmp : ".") + "\\vantrel_" + kind + "_" + std::to_string(_getpid()) + "_" +
           std::to_string(serial++) + suffix;
}
} // namespace
#endif

MemoryFile::MemoryFile(const std::vector<uint8_t> &bytes) : copy_(bytes)
{
#if defined(_WIN32)
    // "D": removed when closed.
    f_ = std::fopen(UniqueTempPath("memory", "").c_str(), "w+bD");
    if (f_) {
        if (!copy_.empty())
            std::fwrite(copy_.data(), 1, copy_.size(), f_);
        // The stream was just written, so it has to go back to the start before reading.
        std::rewind(f_);
    }
#else
    // fmemopen may refuse a size of zero; the null device is at its end at once.
    if (copy_.empty())
        f_ = std::fopen("/dev/null", "rb");
    else
        f_ = fmemopen(copy_.data(), copy_.size(), "rb");
#endif
    if (!f_)
        throw std::runtime_error("cannot open a memory stream");
}

// fmemopen reads straight out of copy_, so the stream closes before that member goes.
MemoryFile::~MemoryFile()
{
    if (f_)
        std::fclose(f_);
}

TempFile::TempFile(const std::vector<uint8_t> &bytes, const std::string &suffix)
{
#if defined(_WIN32)
    path_ = UniqueTempPath("test", suffix);
#else
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel_test_XXXXXX" + suffix;
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    // The suffix length (4 for ".mli") tells mkstemps where the X's end.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file");
    close(fd);
    path_ = name.data();
#endif
    FILE *f = std::fopen(path_.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write a temporary file");
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

} // namespace vt
