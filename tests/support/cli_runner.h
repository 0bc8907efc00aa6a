// Runs the command-line host of this build as a person would, with no
// input, and collects what it prints and its exit status. Suites that use it
// are given VANTREL_BIN_DIR, the folder of the built programs.
#pragma once

#include <cstdio>
#include <string>

#if defined(_WIN32)
#  define VANTREL_NULL_DEVICE "NUL"
#else
#  include <sys/wait.h>
#  define VANTREL_NULL_DEVICE "/dev/null"
#endif

namespace vt {

struct CliRun {
    int status = -1;
    std::string out;
};

// A shell command's standard output and exit status (-1 when it did not
// exit).
inline CliRun RunCommand(const std::string &cmd)
{
    CliRun r;
#if defined(_WIN32)
    // cmd.exe takes off the first and the last quote of a command that has
    // more than two; quoted whole, the command keeps its own.
    FILE *p = _popen(("\"" + cmd + "\"").c_str(), "r");
#else
    FILE *p = popen(cmd.c_str(), "r");
#endif
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
#if defined(_WIN32)
    r.status = _pclose(p); // the program's exit code itself
#else
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
    return r;
}

// `vantrel ARGS` (arguments already quoted for the shell); standard error
// joins standard output when mergeErr, else it is dropped. `environment`,
// settings in the shell's `NAME=value ...` form, is given to the program
// alone (a POSIX shell's form: not for Windows).
inline CliRun Vantrel(const std::string &args, bool mergeErr = false, const std::string &environment = "")
{
    std::string cmd = environment.empty() ? std::string() : environment + " ";
    cmd += std::string("\"") + VANTREL_BIN_DIR + "/vantrel\" " + args + " <" VANTREL_NULL_DEVICE;
    cmd += mergeErr ? " 2>&1" : " 2>" VANTREL_NULL_DEVICE;
    return RunCommand(cmd);
}

} // namespace vt
