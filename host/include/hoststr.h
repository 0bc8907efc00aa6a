// The host's string type.
#pragma once

#include "hostapi.h"

class HOSTAPI CStr {
public:
    CStr();
    CStr(const char *s);
    CStr(const CStr &o);
    CStr &operator=(const CStr &o);
    ~CStr();

    operator char *();
    const char *data() const;
    int Length() const;

private:
    // Texts up to this many bytes (the NUL included) are kept in the string
    // itself; longer ones on the heap.
    static constexpr int kInline = 24;
    void Assign(const char *s);
    char *buf;
    char inline_[kInline];
};
