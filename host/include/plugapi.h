// The plug-in contract: class descriptors and scene importers.
#pragma once

#include "iface.h"
#include "scene.h"

// The release fills the upper 16 bits (0x0BB8 is 3000), the interface number the next byte and the
// revision the lowest.
#define VERSION_3DSMAX 0x0BB80700ul // release 3000, interface 7, revision 0

class ClassDesc {
public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    // The result loses its type, so an implementation with several bases must convert to the class
    // the caller will cast back to before returning; void * adjusts no base offset.
    virtual void *Create(BOOL loading = FALSE) = 0;
    virtual int BeginCreate(Interface *) { return 0; }
    virtual int EndCreate(Interface *) { return 0; }
    virtual const char *ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char *Category() = 0;
    virtual BOOL OkToCreate(Interface *) { return TRUE; }
    // A class that answers TRUE here must also override the two methods below, whose defaults do
    // nothing.
    virtual BOOL HasClassParams() { return FALSE; }
    virtual void EditClassParams(HWND) {}
    virtual void ResetClassParams(BOOL = FALSE) {}
};

class SceneImport {
public:
    virtual ~SceneImport() = default;
    virtual int ExtCount() = 0;
    virtual const char *Ext(int n) = 0;
    virtual const char *LongDesc() = 0;
    virtual const char *ShortDesc() = 0;
    virtual const char *AuthorName() = 0;
    virtual const char *CopyrightMessage() = 0;
    virtual const char *OtherMessage1() = 0;
    virtual const char *OtherMessage2() = 0;
    virtual unsigned int Version() = 0;
    virtual void ShowAbout(HWND parent) = 0;
    // The default for suppressPrompts applies to calls through SceneImport; an override does not
    // inherit it.
    virtual int DoImport(const char *name, ImpInterface *ii, Interface *i,
                         BOOL suppressPrompts = FALSE) = 0;
    virtual int ZoomExtents() { return -1; }
};

// The five functions every plug-in module exports.
extern "C" {
typedef const char *(*LibDescriptionFn)();
typedef int (*LibNumberClassesFn)();
typedef ClassDesc *(*LibClassDescFn)(int i);
typedef ULONG (*LibVersionFn)();
typedef int (*CanAutoDeferFn)();
}
