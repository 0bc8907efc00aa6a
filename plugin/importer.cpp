/*
 * Answers the host's questions about the import plug-in; the descriptor's Create makes an
 * MliImporter, which holds no state and passes the import itself to ImportFile.
 */
#include "plugin/importer.h"

#include <new>

#include "plugin/maker.h"

int MliImporterClassDesc::IsPublic() { return 1; }

// Null when memory runs out, so no bad_alloc is thrown into the host.
void *MliImporterClassDesc::Create(BOOL) { return new (std::nothrow) MliImporter; }

const char *MliImporterClassDesc::ClassName() { return "AutoCAD MLI Import"; }

SClass_ID MliImporterClassDesc::SuperClassID() { return SCENE_IMPORT_CLASS_ID; }

Class_ID MliImporterClassDesc::ClassID() { return MLI_IMPORTER_CLASS_ID; }

const char *MliImporterClassDesc::Category() { return "Pelmont Import"; }

int MliImporter::ExtCount() { return 1; }

// Must agree with ExtCount: 0 is the one index with an extension.
const char *MliImporter::Ext(int n) { return n == 0 ? "mli" : ""; }

const char *MliImporter::LongDesc() { return "AutoCAD Material Library File"; }

const char *MliImporter::ShortDesc() { return "AutoCAD Render Material"; }

const char *MliImporter::AuthorName() { return VANTREL_AUTHOR; }

const char *MliImporter::CopyrightMessage() { return VANTREL_LEGAL; }

const char *MliImporter::OtherMessage1() { return ""; }

const char *MliImporter::OtherMessage2() { return ""; }

unsigned int MliImporter::Version() { return 335; }

void MliImporter::ShowAbout(HWND) {}

int MliImporter::DoImport(const char *name, ImpInterface *ii, Interface *i, BOOL suppressPrompts)
{
    // With prompts suppressed the dialog is skipped, so ImportOptions still holds the last
    // confirmed choices, or its initial zeros: add to the library, no spheres.
    return ImportFile(name, ii, i, suppressPrompts);
}
