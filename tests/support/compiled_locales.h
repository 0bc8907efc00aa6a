// Locales compiled for a test, from the system's locale sources, into a
// folder of their own: a program run with LOCPATH set to `Path()` (or this
// process, once it is set here) finds them by the names given. Off Windows
// only; the sources are Debian's locales package.
#pragma once

#if !defined(_WIN32)
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vt {

class CompiledLocales {
public:
    CompiledLocales()
    {
        char dirTemplate[] = "/tmp/vantrel_locales_XXXXXX";
        if (mkdtemp(dirTemplate))
            path_ = dirTemplate;
    }
    ~CompiledLocales()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    CompiledLocales(const CompiledLocales &) = delete;
    CompiledLocales &operator=(const CompiledLocales &) = delete;

    // Whether the sources of the locales the tests use are there.
    static bool SourcesInstalled()
    {
        return access("/usr/share/i18n/locales/en_US", R_OK) == 0 &&
               access("/usr/share/i18n/locales/de_DE", R_OK) == 0;
    }

    // Compiles the source locale (de_DE, en_US) in UTF-8 under `name`;
    // false when it cannot be made.
    bool Add(const std::string &source, const std::string &name) const
    {
        if (path_.empty())
            return false;
        const std::string make = "localedef -i " + source + " -f UTF-8 " + path_ + "/" + name + " >/dev/null 2>&1";
        return std::system(make.c_str()) == 0;
    }

    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

} // namespace vt
#endif
