// The session: owner of every object the plug-in makes, the scene, the
// material library and the interfaces an importer is handed.
#include "standin/model.h"
#include "standin/ui.h"
#include "text.h"

namespace standin {

extern int assertionFailures; // counted by assert1

namespace {

// Room in a new node's call log, in words, for the calls an import makes on
// it (five, in about 24 words: its transform as text), so that the log is
// not regrown call after call. Materials and textures hold such room
// themselves (FirstCallWords, sized in the model beside each class).
constexpr size_t kNodeWords = 32;

class ImportInterface final : public ImpInterface {
public:
    explicit ImportInterface(Session &s) : session(s) {}

    ImpNode *CreateNode() override
    {
        session.calls.None(Op::CreateNode);
        const int limit = session.config.nodeLimit;
        if (limit >= 0 && session.nodesGiven >= limit)
            return nullptr;
        auto node = std::make_unique<NodeState>();
        node->rec.id = static_cast<int>(session.nodes.size());
        node->rec.cls = "Node";
        node->rec.calls.ReserveWords(kNodeWords);
        NodeState *p = node.get();
        session.nodes.push_back(std::move(node));
        ++session.nodesGiven;
        return p;
    }

    void AddNodeToScene(ImpNode *node) override
    {
        NodeState *n = dynamic_cast<NodeState *>(node);
        session.calls.Ref(Op::AddNodeToScene, n, node == nullptr);
        if (!n)
            return;
        n->inScene = true;
        session.scene.push_back(n);
    }

    void RedrawViews() override
    {
        session.calls.None(Op::RedrawViews);
        ++session.redraws;
    }

private:
    Session &session;
};

class Library final : public MtlBaseLib {
public:
    explicit Library(Session &s) : session(s) {}

    int Add(MtlBase *m) override
    {
        session.calls.Ref(Op::Add, RecordOf(m), m == nullptr);
        session.library.push_back(m);
        return 1;
    }

    void DeleteAll() override
    {
        session.calls.None(Op::DeleteAll);
        session.library.clear();
    }

private:
    Session &session;
};

class CoreInterface final : public Interface {
public:
    CoreInterface(Session &s, Library &l) : session(s), library(l) {}

    HWND GetMAXHWnd() override
    {
        session.calls.None(Op::GetMAXHWnd);
        return MainWindow();
    }

    MtlBaseLib &GetMaterialLibrary() override
    {
        session.calls.None(Op::GetMaterialLibrary);
        return library;
    }

private:
    Session &session;
    Library &library;
};

std::unique_ptr<Session> &Current()
{
    static std::unique_ptr<Session> current;
    return current;
}

// The class name as a view of its literal, measured where the literal is
// written rather than on every call.
template <class T>
T *AddTexture(std::string_view cls)
{
    Session &s = CurrentSession();
    std::unique_ptr<T> tex(new T); // see NewDefaultStdMat
    tex->rec.id = static_cast<int>(s.textures.size());
    tex->rec.cls = cls;
    tex->rec.calls.StartIn(tex->firstCallWords, T::kFirstCallWords);
    T *p = tex.get();
    s.textures.push_back(std::move(tex));
    return p;
}

} // namespace

struct Session::Interfaces {
    explicit Interfaces(Session &s) : import(s), library(s), core(s, library) {}
    ImportInterface import;
    Library library;
    CoreInterface core;
};

Session::Session() : interfaces(std::make_unique<Interfaces>(*this)) {}
Session::~Session() = default;

ImpInterface *Session::Import() { return &interfaces->import; }
Interface *Session::Core() { return &interfaces->core; }

int Session::MaterialId(const MtlBase *m) const
{
    const int id = StdMaterialId(m);
    if (id >= 0)
        return id;
    const Recorded *r = RecordOf(const_cast<MtlBase *>(m));
    if (!r || r->rec.id < 0)
        return -1;
    const auto at = static_cast<size_t>(r->rec.id);
    return at < textures.size() && textures[at].get() == r ? r->rec.id : -1;
}

int Session::StdMaterialId(const MtlBase *m) const
{
    const Recorded *r = RecordOf(const_cast<MtlBase *>(m));
    if (!r || r->rec.id < 0)
        return -1;
    const auto at = static_cast<size_t>(r->rec.id);
    return at < materials.size() && static_cast<const Recorded *>(materials[at].get()) == r ? r->rec.id : -1;
}

Session &NewSession(const HostConfig &config)
{
    std::unique_ptr<Session> &current = Current();
    if (!current) {
        current = std::make_unique<Session>();
    } else {
        // The same session object starts over, so references to it stay good.
        Session &s = *current;
        s.scene.clear();
        s.library.clear();
        s.calls.clear();
        s.nodes.clear();
        s.objects.clear();
        s.textures.clear();
        s.materials.clear();
        s.redraws = 0;
        s.nodesGiven = 0;
    }
    current->config = config;
    assertionFailures = 0;
    gammaMgr.enable = config.gammaOn ? 1 : 0;
    gammaMgr.dispGamma = config.gamma;
    FillGammaTable(gammaMgr.dispTable, config.gamma);
    return *current;
}

Session &CurrentSession()
{
    std::unique_ptr<Session> &current = Current();
    if (!current)
        return NewSession(HostConfig());
    return *current;
}

int AssertionFailures() { return assertionFailures; }

} // namespace standin

using namespace standin;

StdMat2 *NewDefaultStdMat()
{
    Session &s = CurrentSession();
    // `new T`, not make_unique: every member has its initialiser, and a
    // value-initialised object of a class without a constructor of its own
    // is first cleared to zero, the whole of it.
    std::unique_ptr<MaterialState> mat(new MaterialState);
    mat->rec.id = static_cast<int>(s.materials.size());
    mat->rec.cls = "StdMat2";
    mat->rec.calls.StartIn(mat->firstCallWords, MaterialState::kFirstCallWords);
    MaterialState *p = mat.get();
    s.materials.push_back(std::move(mat));
    return p;
}

BitmapTex *NewDefaultBitmapTex() { return AddTexture<BitmapState>("BitmapTex"); }
MultiTex *NewDefaultMixTex() { return AddTexture<MultiState>("Mix"); }
MultiTex *NewDefaultTintTex() { return AddTexture<MultiState>("Tint"); }
MultiTex *NewDefaultCompositeTex() { return AddTexture<MultiState>("Composite"); }
StdCubic *NewDefaultStdCubic() { return AddTexture<CubicState>("StdCubic"); }
StdMirror *NewDefaultStdMirror() { return AddTexture<MirrorState>("StdMirror"); }

Tex3D *GetSXPReaderClass(const char *name)
{
    if (!CurrentSession().config.sxpTextures)
        return nullptr;
    SxpState *t = AddTexture<SxpState>("Tex3D");
    t->madeFor = name; // null: the empty text
    return t;
}

Interface *GetCOREInterface() { return CurrentSession().Core(); }

// The object comes back as a pointer to the host interface its class id
// stands for (GenSphere for the sphere, MultiTex for the mask), which is
// also the address of its Object or Texmap part: callers cast the result to
// the interface they expect.
void *CreateInstance(SClass_ID superClass, Class_ID classId)
{
    if (superClass == GEOMOBJECT_CLASS_ID && classId == SPHERE_CLASS_ID) {
        Session &s = CurrentSession();
        const int limit = s.config.sphereLimit;
        if (limit >= 0 && s.objects.size() >= static_cast<size_t>(limit))
            return nullptr;
        auto sphere = std::make_unique<SphereState>();
        sphere->rec.id = static_cast<int>(s.objects.size());
        sphere->rec.cls = "Sphere";
        GenSphere *p = sphere.get();
        s.objects.push_back(std::move(sphere));
        return p;
    }
    if (superClass == TEXMAP_CLASS_ID && classId == MASK_CLASS_ID)
        return static_cast<MultiTex *>(AddTexture<MultiState>("Mask"));
    return nullptr;
}
