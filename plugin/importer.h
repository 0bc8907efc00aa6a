// The two classes the host's plug-in interface asks of the module: the one
// class descriptor, and the importer it makes for every import.
#pragma once

#include <cstdio>

#include "max.h"

// Class id of the importer.
constexpr Class_ID MLI_IMPORTER_CLASS_ID(0x18933340, 0x1FBC4973);

class MliImporterClassDesc : public ClassDesc {
public:
    int IsPublic() override;
    void *Create(BOOL loading) override;
    const char *ClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    const char *Category() override;
};

class MliImporter : public SceneImport {
public:
    int ExtCount() override;
    const char *Ext(int n) override;
    const char *LongDesc() override;
    const char *ShortDesc() override;
    const char *AuthorName() override;
    const char *CopyrightMessage() override;
    const char *OtherMessage1() override;
    const char *OtherMessage2() override;
    unsigned int Version() override;
    void ShowAbout(HWND parent) override;
    int DoImport(const char *name, ImpInterface *ii, Interface *i, BOOL suppressPrompts) override;
};

// One import of an .mli file: read, ask, place. 1 for success, 0 for failure.
int ImportFile(const char *path, ImpInterface *importInterface, Interface *coreInterface,
               int suppressPrompts);
// Parses the whole file into MaterialTable: 1, or 0 when it cannot be opened
// or the parse fails.
int ReadLibraryFile(const char *path);
// Opens a library file the way ReadLibraryFile reads it: mode "rb" with the
// import's stream buffer; null when it cannot be opened. One such stream
// may be open at a time.
FILE *OpenLibraryFile(const char *path);
// Sample spheres (when asked) and the host's material library.
int PlaceMaterials(ImpInterface *importInterface, Interface *coreInterface);
