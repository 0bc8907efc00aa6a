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
    char *buf;
};
