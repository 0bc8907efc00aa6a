#include <charconv>

#include "standin/model.h"

namespace standin {

std::string FormatFloat(float v)
{
    if (v != v)
        return "null";
    if (v == 0)
        return "0"; // also for -0
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s == "inf" || s == "-inf")
        return "null";
    return s;
}

} // namespace standin
