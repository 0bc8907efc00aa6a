// The import command run against the stand-in host: reading into
// MaterialTable, the sphere grid, the material library, the failure paths
// and the locale bracket.
#if defined(__linux__)
#include <dirent.h>
#endif

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builder/material_table.h"
#include "plugin/dialog.h"
#include "plugin/importer.h"
#include "standin/model.h"
#include "support/chunk_writer.h"

namespace {

// A library of n entries named M0, M1, ...
std::vector<uint8_t> Library(int n, const std::string &prefix = "M")
{
    // The number in a name is the entry's index, so a test can read the order of entries off their
    // names. With n = 0 the outer chunk is written without children, which still imports with
    // result 1.
    vt::ChunkWriter w;
    w.begin(0x3DAA);
    for (int i = 0; i < n; ++i)
        w.begin(0xAFFF).name(prefix + std::to_string(i)).color(0xA020, 255, 0, 0).end();
    w.end();
    return w.data();
}

// Gives each test a new host session and puts the global ImportOptions back to {0, 0}, since
// values set by one test would otherwise reach the next. Tests set the options after SetUp and
// before calling Import.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = &standin::NewSession();
        // The first value asks for spheres, the second for emptying the host's library before the
        // new materials go in.
        ImportOptions = {0, 0};
    }

    // Writes the bytes to a temporary file that lives until ImportFile has returned, and passes on
    // its result: 1 for a finished import, 0 for a failed one.
    int Import(const std::vector<uint8_t> &bytes)
    {
        vt::TempFile file(bytes);
        return ImportFile(file.path().c_str(), session->Import(), session->Core(), 1);
    }

    // Keeps the order in which the session holds its library, so comparing the result checks order
    // and duplicates as well as names.
    std::vector<std::string> LibraryNames() const
    {
        std::vector<std::string> names;
        for (MtlBase *m : session->library)
            names.push_back(m->GetName().data());
        return names;
    }

    // Set by SetUp and not deleted here. A test that needs a host with limits points it at another
    // session before importing.
    standin::Session *session = nullptr;
};

// The positions are the expected x and y of the leading spheres. The test loops over this list
// rather than up to n, so a shorter list is allowed.
struct GridCase {
    int n;
    std::vector<std::pair<float, float>> firstPositions;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter, instead of
// dumping the bytes of the struct.
void PrintTo(const GridCase &c, std::ostream *os) { *os << "n = " << c.n; }

class SphereGridTest : public ImportTest, public ::testing::WithParamInterface<GridCase> {};

// The expected positions follow a square whose side is the smallest whole number with side * side
// >= n, filled along x first. For n = 5 the side is 3, so sphere 3 lies at column 3 % 3 = 0 and
// row 3 / 3 = 1, which is (0, 2).
TEST_P(SphereGridTest, SpheresLieEdgeToEdgeOnASquareGrid)
{
    const GridCase &c = GetParam();
    ImportOptions = {1, 0};
    ASSERT_EQ(Import(Library(c.n)), 1);
    ASSERT_EQ(session->scene.size(), static_cast<size_t>(c.n));
    for (size_t i = 0; i < c.firstPositions.size(); ++i) {
        const Point3 p = session->scene[i]->transform.GetTrans();
        EXPECT_EQ(p.x, c.firstPositions[i].first) << "sphere " << i;
        EXPECT_EQ(p.y, c.firstPositions[i].second) << "sphere " << i;
        EXPECT_EQ(p.z, 0.0f);
    }
    // Scene index, table index and the number in the name must agree for each sphere, which ties
    // node i to material i.
    for (int i = 0; i < c.n; ++i) {
        const standin::NodeState *node = session->scene[i];
        EXPECT_EQ(node->name, "M" + std::to_string(i));
        EXPECT_EQ(node->material, MaterialTableAt(i));
        int transforms = 0;
        for (const standin::Call &call : node->rec.calls) {
            if (call.op == "SetTransform") {
                ++transforms;
                EXPECT_EQ(call.time, 0) << "sphere " << i;
            }
        }
        EXPECT_EQ(transforms, 1) << "sphere " << i;
        // The node gets its sphere, place, name and material in that order.
        std::vector<std::string> ops;
        for (const standin::Call &call : node->rec.calls)
            ops.push_back(call.op);
        // The whole list is compared, so an extra call on the node fails the test just as a
        // missing or misplaced one does.
        EXPECT_EQ(ops, (std::vector<std::string>{"Reference", "SetTransform", "SetName", "GetINode", "SetMtl"}))
            << "sphere " << i;
        const auto *sphere = dynamic_cast<const standin::SphereState *>(node->object);
        ASSERT_NE(sphere, nullptr);
        EXPECT_TRUE(sphere->paramsSet);
        // Radius 1 gives a diameter of 2, the step between neighbours in the expected positions.
        // Changing one without the other would leave gaps or overlaps.
        EXPECT_EQ(sphere->radius, 1.0f);
        EXPECT_EQ(sphere->segments, 24);
        EXPECT_EQ(sphere->smooth, 1);
        EXPECT_EQ(sphere->mapCoords, 1);
        EXPECT_EQ(sphere->hemisphere, 0.0f);
        EXPECT_EQ(sphere->squash, 0);
        EXPECT_EQ(sphere->recenter, 0);
    }
    // Each node is asked for and added to the scene before the next is
    // asked for.
    std::vector<std::string> nodeCalls;
    // Other host calls are filtered out, leaving the strict alternation of the two node calls to
    // compare.
    for (const standin::Call &call : session->calls)
        if (call.op == "CreateNode" || call.op == "AddNodeToScene")
            nodeCalls.push_back(call.op);
    std::vector<std::string> expected;
    for (int i = 0; i < c.n; ++i) {
        expected.push_back("CreateNode");
        expected.push_back("AddNodeToScene");
    }
    EXPECT_EQ(nodeCalls, expected);
    // One redraw serves the whole import, however many spheres it placed.
    EXPECT_EQ(session->redraws, 1);
}

// The counts sit around the points where the side changes: 5 leaves a 3 by 3 square partly filled,
// 9 fills it exactly, and 10 moves to a side of 4, so sphere 3 goes from (0, 2) to (6, 0).
INSTANTIATE_TEST_SUITE_P(
    Counts, SphereGridTest,
    ::testing::Values(GridCase{1, {{0, 0}}},
                      GridCase{5, {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}}},
                      GridCase{9, {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {4, 2}, {0, 4}, {2, 4}, {4, 4}}},
                      GridCase{10, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {0, 2}, {2, 2}, {4, 2}, {6, 2}, {0, 4}, {2, 4}}}),
    [](const ::testing::TestParamInfo<GridCase> &i) { return "n" + std::to_string(i.param.n); });

TEST_F(ImportTest, MaterialsGoToTheLibraryAfterAllSpheresInTableOrder)
{
    ImportOptions = {1, 0};
    ASSERT_EQ(Import(Library(3)), 1);
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"M0", "M1", "M2"}));
    // The host's own log of the session shows every node added before the
    // first addition to the library.
    size_t lastNode = 0, firstAdd = session->calls.size();
    // firstAdd starts at the size of the log, which means "not found yet", so the second condition
    // keeps the first Add while lastNode goes on moving to the latest node.
    for (size_t i = 0; i < session->calls.size(); ++i) {
        if (session->calls[i].op == "AddNodeToScene")
            lastNode = i;
        if (session->calls[i].op == "Add" && firstAdd == session->calls.size())
            firstAdd = i;
    }
    EXPECT_LT(lastNode, firstAdd);
}

TEST_F(ImportTest, LoadValuesMakeNoSpheresAndAddToTheLibrary)
{
    ASSERT_EQ(Import(Library(2, "A")), 1);
    // The second import goes behind the first one's entries, because the option that empties the
    // library is off.
    ASSERT_EQ(Import(Library(2, "B")), 1);
    EXPECT_TRUE(session->scene.empty());
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"A0", "A1", "B0", "B1"}));
}

TEST_F(ImportTest, NewLibraryEmptiesTheLibraryFirst)
{
    ASSERT_EQ(Import(Library(2, "A")), 1);
    ImportOptions = {0, 1};
    ASSERT_EQ(Import(Library(1, "B")), 1);
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"B0"}));
}

TEST_F(ImportTest, AnEmptyLibraryEmptiesTheHostLibraryAndMakesNoSphere)
{
    ASSERT_EQ(Import(Library(2)), 1);
    ImportOptions = {1, 1};
    ASSERT_EQ(Import(Library(0)), 1);
    EXPECT_TRUE(session->library.empty());
    EXPECT_TRUE(session->scene.empty());
    // Both imports count: a finished import redraws even when it had no material to place.
    EXPECT_EQ(session->redraws, 2);
}

TEST_F(ImportTest, TheTableHoldsTheLastImportsMaterialsUntilTheNextFileOpens)
{
    ASSERT_EQ(Import(Library(3)), 1);
    ASSERT_EQ(MaterialTableCount(), 3);
    // The pointer is kept so that the check after the failed open compares the object itself, not
    // merely an equal name.
    Mtl *first = MaterialTableAt(0);

    // A file that cannot be opened leaves the table as it was.
    EXPECT_EQ(ImportFile("/nonexistent/dir/lib.mli", session->Import(), session->Core(), 1), 0);
    ASSERT_EQ(MaterialTableCount(), 3);
    EXPECT_EQ(MaterialTableAt(0), first);
    EXPECT_EQ(session->redraws, 1);

    // The next file that opens replaces them.
    ASSERT_EQ(Import(Library(1, "N")), 1);
    ASSERT_EQ(MaterialTableCount(), 1);
    EXPECT_STREQ(MaterialTableAt(0)->GetName().data(), "N0");
    EXPECT_EQ(standin::AssertionFailures(), 0);
}

TEST_F(ImportTest, AFailedParseKeepsTheMaterialsBuiltBeforeItUnplaced)
{
    std::vector<uint8_t> bytes = Library(3);
    // An entry ends with a colour leaf of a six-byte header and three bytes, so four bytes less
    // also cuts into that leaf's length field. The two entries before it are whole, hence a table
    // of 2.
    bytes.resize(bytes.size() - 4); // the last entry is cut
    ImportOptions = {1, 1};
    EXPECT_EQ(Import(bytes), 0);
    EXPECT_EQ(MaterialTableCount(), 2);
    EXPECT_TRUE(session->scene.empty());
    EXPECT_TRUE(session->library.empty());
    EXPECT_EQ(session->redraws, 0);
}

#if defined(__linux__)
// The count includes the directory's own entries and the descriptor opendir uses. These are the
// same in both counts, so only the difference means anything. It is 0 if the directory cannot be
// opened, which the caller rules out.
size_t OpenFiles()
{
    size_t n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// The library's file is closed whatever the read gave: a session imports
// many files.
TEST_F(ImportTest, EveryReadClosesItsFile)
{
    std::vector<uint8_t> cut = Library(3);
    cut.resize(cut.size() - 4);
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {{"whole", Library(3), 1}, {"cut", cut, 0}, {"no whole header", {0xAA, 0x3D, 0x01}, 0}};
    for (const auto &c : cases) {
        vt::TempFile file(c.bytes);
        // Counted after the temporary file exists, so anything that object holds open is in both
        // counts.
        const size_t before = OpenFiles();
        ASSERT_GT(before, 0u);
        EXPECT_EQ(ImportFile(file.path().c_str(), session->Import(), session->Core(), 1), c.result) << c.name;
        EXPECT_EQ(OpenFiles(), before) << c.name;
    }
}
#endif

// A host that gives no import node, or makes no sphere, for the third
// material ends the placement: the spheres of the first two stay, wearing
// their materials; the table is emptied; the library is not touched; no
// redraw.
TEST_F(ImportTest, AHostThatGivesNoNodeOrNoSphereEndsThePlacement)
{
    standin::HostConfig noNode, noSphere;
    // A limit of 2 lets the first two materials through and makes the host refuse the third.
    noNode.nodeLimit = 2;
    noSphere.sphereLimit = 2;
    for (const standin::HostConfig *config : {&noNode, &noSphere}) {
        const char *which = config == &noNode ? "no node" : "no sphere";
        // The limits belong to a session, so the one made by SetUp is replaced for each host.
        session = &standin::NewSession(*config);
        ImportOptions = {1, 1};
        EXPECT_EQ(Import(Library(4)), 0) << which;
        ASSERT_EQ(session->scene.size(), 2u) << which;
        EXPECT_EQ(session->scene[1]->name, "M1") << which;
        EXPECT_NE(session->scene[1]->material, nullptr) << which;
        EXPECT_EQ(MaterialTableCount(), 0) << which;
        EXPECT_TRUE(session->library.empty()) << which;
        // The second option is set, so the absence of DeleteAll shows that a failed placement ends
        // the import before the library is emptied.
        for (const standin::Call &c : session->calls)
            EXPECT_NE(c.op, "DeleteAll") << which;
        EXPECT_EQ(session->redraws, 0) << which;
    }
}

TEST_F(ImportTest, TheNumericLocaleIsTheUsersDefaultAfterwards)
{
#if defined(_WIN32)
    // The user's default comes from the system's regional settings.
    const std::string userDefault = std::setlocale(LC_NUMERIC, "");
#else
    const char *saved = std::getenv("LC_ALL");
    // Copied before unsetenv, which may invalidate the text getenv returned. Afterwards the
    // pointer serves just to tell whether the variable was set.
    std::string savedAll = saved ? saved : "";
    // LC_ALL takes precedence over LC_NUMERIC when setlocale is given an empty name, so it has to
    // go for the next line to decide the default.
    unsetenv("LC_ALL");
    setenv("LC_NUMERIC", "C.UTF-8", 1);
    const std::string userDefault = "C.UTF-8";
#endif
    // Starting from "C" makes the later value proof that the import itself set the locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);

    Import(Library(1));
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), userDefault);

    // Back to "C" for the path where the file does not open, which must end with the user's
    // default too.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(ImportFile("/nonexistent/lib.mli", session->Import(), session->Core(), 1), 0);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), userDefault);

#if !defined(_WIN32)
    unsetenv("LC_NUMERIC");
    if (saved)
        setenv("LC_ALL", savedAll.c_str(), 1);
#endif
    // The locale belongs to the process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
