// The host's core interface and its material library.
#pragma once

#include "mtl.h"
#include "win32ui.h"

class MtlBaseLib {
public:
    virtual ~MtlBaseLib() = default;
    virtual int Add(MtlBase *m) = 0;
    virtual void DeleteAll() = 0;
};

class Interface {
public:
    virtual ~Interface() = default;
    virtual HWND GetMAXHWnd() = 0;
    virtual MtlBaseLib &GetMaterialLibrary() = 0;
};

HOSTAPI Interface *GetCOREInterface();
// Centres child over parent.
HOSTAPI BOOL CenterWindow(HWND child, HWND parent);
// Makes an object of a host class by its ids; null when the host has none.
HOSTAPI void *CreateInstance(SClass_ID superClass, Class_ID classId);
