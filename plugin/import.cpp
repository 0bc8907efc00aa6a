// One import: the numeric locale bracket, reading the file into
// MaterialTable, the options dialog, and placing the materials.
#include <clocale>
#include <cmath>
#include <cstdio>

#include "builder/builder.h"
#include "builder/material_table.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "reader/reader.h"

namespace {

// Sample spheres: radius 1 on a grid of pitch 2, edge to edge.
constexpr float kSphereRadius = 1.0f;
constexpr int kSphereSegments = 24;
constexpr int kGridPitch = 2;

// Columns of the square grid for n spheres: ceil(sqrt(n)).
int GridColumns(int n)
{
    int cols = static_cast<int>(std::sqrt(static_cast<double>(n)));
    if (cols * cols < n)
        ++cols;
    return cols;
}

// One sample sphere wearing m, at grid place i. 0 when the host gives no
// node or no sphere; the caller then abandons the placement.
int PlaceSphere(ImpInterface *importInterface, Mtl *m, int i, int cols)
{
    ImpNode *node = importInterface->CreateNode();
    if (!node)
        return 0;
    auto *sphere = static_cast<GenSphere *>(CreateInstance(GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID));
    if (!sphere)
        return 0;
    sphere->SetParams(kSphereRadius, kSphereSegments, TRUE, TRUE, 0.0f, 0, 0);
    node->Reference(sphere);
    const int column = i % cols, row = i / cols;
    const Point3 at(static_cast<float>(kGridPitch * column), static_cast<float>(kGridPitch * row),
                    0.0f);
    node->SetTransform(0, TransMatrix(at));
    node->SetName(m->GetName());
    node->GetINode()->SetMtl(m);
    importInterface->AddNodeToScene(node);
    return 1;
}

// The stream's buffer. A library is read from its start to its end: a large
// buffer means fewer reads of the file, and fewer of the bodies passed over
// lie beyond it (those are passed over with a seek, or read forward where
// the stream cannot seek). It serves one stream at a time, as one import
// runs at a time.
char streamBuffer[64 * 1024];

} // namespace

FILE *OpenLibraryFile(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (f)
        std::setvbuf(f, streamBuffer, _IOFBF, sizeof streamBuffer); // else the default buffer
    return f;
}

int ReadLibraryFile(const char *path)
{
    FILE *f = OpenLibraryFile(path);
    if (!f)
        return 0;
    EmptyMaterialTable();
    SetEntryBuilder(BuildStandardMaterial);
    const int result = ParseChunk(f, nullptr);
    std::fclose(f);
    return result;
}

int PlaceMaterials(ImpInterface *importInterface, Interface *coreInterface)
{
    const int n = MaterialTableCount();
    if (ImportOptions.createSceneEntries && n > 0) {
        const int cols = GridColumns(n);
        for (int i = 0; i < n; ++i) {
            if (!PlaceSphere(importInterface, MaterialTableAt(i), i, cols)) {
                EmptyMaterialTable();
                return 0;
            }
        }
    }
    MtlBaseLib &library = coreInterface->GetMaterialLibrary();
    if (ImportOptions.newLibrary)
        library.DeleteAll();
    for (int i = 0; i < n; ++i)
        library.Add(MaterialTableAt(i));
    return 1;
}

int ImportFile(const char *path, ImpInterface *importInterface, Interface *coreInterface,
               int suppressPrompts)
{
    std::setlocale(LC_NUMERIC, "English");
    int result = 0;
    if (ReadLibraryFile(path) && (suppressPrompts || ShowOptionsDialog()) &&
        PlaceMaterials(importInterface, coreInterface)) {
        importInterface->RedrawViews();
        result = 1;
    }
    std::setlocale(LC_NUMERIC, "");
    return result;
}
