// The session's state as JSON. Every key of a material or texture is written
// only when the plug-in set it; the last value set is the one kept. The text
// is built by appending to one string, so its cost grows with its size; when
// it goes to a stream, the string is handed on whenever it has grown past a
// few pages, so a large state is never held whole.
#include <algorithm>
#include <cstdio>

#include "standin/model.h"
#include "text.h"

namespace standin {

namespace {

// Appends JSON text to out piece by piece. The caller keeps the order: a Key and then one value
// inside an object, an Item and then one value inside an array, where a value may itself be an
// Open with its matching Close. Nothing checks this: a forgotten Item runs two elements together,
// and a Key or Item with no open level reads the back of an empty vector.
class JsonWriter : public text::Streamed {
public:
    // Opens an object or array whose elements are parted by sep.
    void Open(char c, const char *sep = ", ")
    {
        out += c;
        levels.push_back(Level{true, sep});
    }
    void Close(char c)
    {
        out += c;
        levels.pop_back();
    }
    // Starts the next element of the open array.
    void Item()
    {
        if (!levels.back().first)
            out += levels.back().sep;
        levels.back().first = false;
    }
    // Starts the next member of the open object; keys are plain identifiers.
    void Key(const char *k)
    {
        Item();
        out += '"';
        out += k;
        out += "\": ";
    }
    void Key(int number)
    {
        Item();
        out += '"';
        text::AppendInt(out, number);
        out += "\": ";
    }

    void Int(long long v) { text::AppendInt(out, v); }
    void Float(float v) { text::AppendFloat(out, v); }
    void Color(const ::Color &c) { text::AppendColor(out, c); }
    void String(const std::string &s) { text::AppendQuoted(out, s); }
    void String(std::string_view s) { text::AppendQuoted(out, s.data(), s.size()); }
    // Literals need this overload: they convert equally well to std::string and std::string_view,
    // so without it the call would not compile.
    void String(const char *s) { text::AppendQuoted(out, s); }
    void Null() { out += "null"; }

    // The test is whether a value is held, not what it is, so a setting of zero is still written.
    // The Value overloads choose the format by type, which lets int, float and Color settings
    // share this one path.
    template <class T>
    void Opt(const char *k, const std::optional<T> &v)
    {
        if (!v)
            return;
        Key(k);
        Value(*v);
    }
    void Value(int v) { Int(v); }
    void Value(float v) { Float(v); }
    void Value(const ::Color &c) { Color(c); }

private:
    struct Level {
        bool first;
        const char *sep;
    };
    // Innermost level last. The separator state lives here and not in out, so out may be emptied
    // by a flush between two elements.
    std::vector<Level> levels;
};

// Has to test the same fields that BitmapParts writes under "coords": one written there but left
// out here would be lost whenever it is the only one set. An offset of zero counts as set.
bool AnySet(const UVGenState &uv)
{
    return uv.uOffset || uv.vOffset || uv.uScale || uv.vScale || uv.angle || uv.blur ||
           uv.blurOffset || uv.tiling;
}

// Writes materials, textures and nodes as one JSON object each, through the shared JsonWriter. The
// caller has already written the Item or Key in front.
class StateWriter {
public:
    StateWriter(const Session &s, JsonWriter &j) : session(s), json(j) {}

    void Material(const MaterialState &m)
    {
        json.Open('{');
        json.Key("id");
        json.Int(m.rec.id);
        json.Key("class");
        json.String("StdMat2");
        json.Key("name");
        json.String(m.name.data());
        json.Opt("shading", m.shading);
        json.Opt("ambient", m.ambient);
        json.Opt("diffuse", m.diffuse);
        json.Opt("filter", m.filter);
        json.Opt("specular", m.specular);
        json.Opt("shininess", m.shininess);
        json.Opt("shinStrength", m.shinStrength);
        json.Opt("opacity", m.opacity);
        json.Opt("falloff", m.falloff);
        json.Opt("falloffOut", m.falloffOut);
        json.Opt("selfIllum", m.selfIllum);
        json.Opt("wireSize", m.wireSize);
        json.Opt("faceMap", m.faceMap);
        json.Opt("soften", m.soften);
        json.Opt("wire", m.wire);
        json.Opt("twoSided", m.twoSided);
        json.Opt("transparencyType", m.transparencyType);
        json.Opt("wireUnits", m.wireUnits);
        if (!m.maps.empty()) {
            json.Key("maps");
            json.Open('{');
            for (const auto &[number, ch] : m.maps) {
                json.Key(number);
                json.Open('{');
                // Two cases are told apart: a channel whose texture was never set has no "texture"
                // key, while one that was set to no texture has "texture": null.
                if (ch.textureSet) {
                    json.Key("texture");
                    Texture(ch.texture);
                }
                json.Opt("amount", ch.amount);
                json.Opt("enabled", ch.enabled);
                json.Close('}');
            }
            json.Close('}');
        }
        json.Close('}');
    }

    // Recurses through the sub-maps, with path holding the textures from the outermost inwards. If
    // a Mix holds itself as sub-map 0 and nothing else is set, the result is {"class": "Mix",
    // "subMaps": {"0": {"class": "Mix", "cycle": 1}}}. Only ancestors count as a cycle: a texture
    // shared by two channels is written in full under both.
    void Texture(const Texmap *t)
    {
        if (!t) {
            json.Null();
            return;
        }
        const auto *r = RecordOf(t);
        const auto *common = CommonOf(t);
        json.Open('{');
        json.Key("class");
        json.String(r ? r->rec.cls : std::string_view("unknown"));
        // A texture that holds itself, directly or further down, is written
        // once; where it comes round again only its class and "cycle" stand.
        if (std::find(path.begin(), path.end(), t) != path.end()) {
            json.Key("cycle");
            json.Int(1);
            json.Close('}');
            return;
        }
        // Pushed after the cycle test, or the texture would find itself. No return lies between
        // here and the pop_back below, which keeps the two paired.
        path.push_back(t);
        if (common && common->name.Length() > 0) {
            json.Key("name");
            json.String(common->name.data());
        }
        const auto *bitmap = AsState<BitmapState>(t);
        if (bitmap) {
            if (bitmap->fileName) {
                json.Key("fileName");
                json.String(*bitmap->fileName);
            }
            json.Opt("alphaSource", bitmap->alphaSource);
            json.Opt("alphaHandling", bitmap->alphaHandling);
            json.Opt("filtering", bitmap->filtering);
        }
        if (const auto *sxp = AsState<SxpState>(t))
            Sxp(*sxp);
        if (common)
            json.Opt("generalSetting", common->generalSetting);
        if (bitmap)
            BitmapParts(*bitmap);
        if (const auto *c = AsState<CubicState>(t)) {
            json.Opt("size", c->size);
            json.Opt("rerender", c->rerender);
            json.Opt("nthFrame", c->nthFrame);
        }
        if (const auto *m = AsState<MirrorState>(t)) {
            json.Opt("rerender", m->rerender);
            json.Opt("nthFrame", m->nthFrame);
        }
        if (common) {
            json.Opt("subMapCount", common->subMapCount);
            if (!common->colors.empty()) {
                json.Key("colors");
                json.Open('{');
                for (const auto &[i, c] : common->colors) {
                    json.Key(i);
                    json.Color(c);
                }
                json.Close('}');
            }
            if (!common->subMaps.empty()) {
                json.Key("subMaps");
                json.Open('{');
                // An entry without a texture is still written, as null under its index.
                for (const auto &[i, ch] : common->subMaps) {
                    json.Key(i);
                    Texture(ch.texture);
                }
                json.Close('}');
            }
            json.Opt("outputAmount", common->outputAmount);
        }
        path.pop_back();
        json.Close('}');
    }

    // All four keys stand in each node, with null where there is no session material or no object.
    // Of the transform only the translation is written.
    void Node(const NodeState &n)
    {
        json.Open('{');
        json.Key("name");
        json.String(n.name);
        json.Key("position");
        const Point3 p = n.transform.GetTrans();
        json.Open('[');
        for (float v : {p.x, p.y, p.z}) {
            json.Item();
            json.Float(v);
        }
        json.Close(']');
        json.Key("material");
        MaterialRef(n.material);
        json.Key("object");
        if (!n.object) {
            json.Null();
        } else {
            const auto *r = RecordOf(n.object);
            const auto *sphere = AsState<SphereState>(n.object);
            json.Open('{');
            json.Key("class");
            json.String(r ? r->rec.cls : std::string_view("unknown"));
            if (sphere && sphere->paramsSet) {
                json.Key("radius");
                json.Float(sphere->radius);
                json.Key("segments");
                json.Int(sphere->segments);
                json.Key("smooth");
                json.Int(sphere->smooth);
                json.Key("mapCoords");
                json.Int(sphere->mapCoords);
                // These three values have no keys of their own, so their order carries the
                // meaning: hemisphere, squash, recenter.
                json.Key("extra");
                json.Open('[');
                json.Item();
                json.Float(sphere->hemisphere);
                json.Item();
                json.Int(sphere->squash);
                json.Item();
                json.Int(sphere->recenter);
                json.Close(']');
            }
            json.Close('}');
        }
        json.Close('}');
    }

    // The id of a session material, or null for anything else.
    void MaterialRef(const MtlBase *m)
    {
        // StdMaterialId accepts m only when the material stored at m's id is m itself. Textures
        // are numbered from 0 in their own list, so texture 0 gives null here and is not mistaken
        // for material 0; MaterialId would return its id.
        const int id = session.StdMaterialId(m);
        if (id < 0)
            json.Null();
        else
            json.Int(id);
    }

private:
    // The outer "fileName" is the name the texture was made for; the one inside "sxpData" is kept
    // separately with the data. Until data is set, only the outer one is written.
    void Sxp(const SxpState &x)
    {
        json.Key("fileName");
        json.String(x.madeFor.data());
        if (!x.dataSet)
            return;
        json.Key("sxpData");
        json.Open('{');
        json.Key("fileName");
        json.String(x.dataName.data());
        json.Key("size");
        json.Int(static_cast<long long>(x.data.size()));
        json.Key("crc32");
        // Eight lower-case digits padded with zeros, so a checksum of 0x1a2b reads "00001a2b"; a
        // JSON number could not keep the zeros. The data itself is represented only by its size
        // and this checksum.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08lx",
                      static_cast<unsigned long>(text::Crc32(x.data.data(), x.data.size())));
        json.String(hex);
        json.Close('}');
    }

    void BitmapParts(const BitmapState &b)
    {
        const UVGenState &uv = b.uvgen;
        if (AnySet(uv)) {
            json.Key("coords");
            json.Open('{');
            json.Opt("uOffset", uv.uOffset);
            json.Opt("vOffset", uv.vOffset);
            json.Opt("uScale", uv.uScale);
            json.Opt("vScale", uv.vScale);
            json.Opt("angle", uv.angle);
            json.Opt("blur", uv.blur);
            json.Opt("blurOffset", uv.blurOffset);
            json.Opt("tiling", uv.tiling);
            json.Close('}');
        }
        // Tests that invert was set, not that it is on, so an invert of 0 also gives an "output"
        // object.
        if (b.texout.invert) {
            json.Key("output");
            json.Open('{');
            json.Opt("invert", b.texout.invert);
            json.Close('}');
        }
    }

    const Session &session;
    JsonWriter &json;
    std::vector<const Texmap *> path; // textures being written, outermost first
};

} // namespace

// One member of the top level per line, and one material or node per line,
// so the text reads well and compares well line by line.
namespace {

// Writes the whole document for both functions below; without a sink the text gathers in json.out.
// A failed write does not stop the walk.
void WriteState(JsonWriter &json, const Session &s, const std::vector<ImportRun> &imports,
                const ConfirmedOptions &options)
{
    StateWriter state(s, json);
    // Item writes no separator before a first element, so the first line break is added by hand.
    // An empty list stays "[]" on one line; closeList has to be given the same answer for empty,
    // or the line breaks no longer match.
    const auto openList = [&](const char *key, bool empty) {
        json.Key(key);
        json.Open('[', ",\n    ");
        if (!empty)
            json.out += "\n    ";
    };
    const auto closeList = [&](bool empty) {
        if (!empty)
            json.out += "\n  ";
        json.Close(']');
    };

    json.Open('{', ",\n  ");
    json.out += "\n  ";

    json.Key("imports");
    json.Open('[');
    for (const ImportRun &run : imports) {
        json.Item();
        json.Open('{');
        json.Key("file");
        json.String(run.file);
        json.Key("result");
        json.Int(run.result);
        json.Close('}');
    }
    json.Close(']');

    json.Key("options");
    json.Open('{');
    json.Key("createSceneEntries");
    json.Int(options.createSceneEntries);
    json.Key("newLibrary");
    json.Int(options.newLibrary);
    json.Close('}');

    openList("materials", s.materials.empty());
    for (const auto &m : s.materials) {
        json.Item();
        state.Material(*m);
        json.Flush();
    }
    closeList(s.materials.empty());

    json.Key("library");
    json.Open('[');
    // Entries are ids from "materials", in the order they were added; a material added twice
    // appears twice.
    for (const MtlBase *m : s.library) {
        json.Item();
        state.MaterialRef(m);
        json.Flush();
    }
    json.Close(']');

    openList("scene", s.scene.empty());
    // Only nodes put in the scene are listed, not every node created, and one added twice is
    // written twice.
    for (const NodeState *n : s.scene) {
        json.Item();
        state.Node(*n);
        json.Flush();
    }
    closeList(s.scene.empty());

    json.out += '\n';
    json.Close('}');
    json.out += '\n';
}

} // namespace

// The move matters: out is a member of a local object, so a plain return would copy the text.
std::string StateJson(const Session &s, const std::vector<ImportRun> &imports,
                      const ConfirmedOptions &options)
{
    JsonWriter json;
    WriteState(json, s, imports, options);
    return std::move(json.out);
}

// Leaves the stream open. The last flush sends what is still held and can fail too, so failed is
// read only after it.
bool WriteStateJson(std::FILE *out, const Session &s, const std::vector<ImportRun> &imports,
                    const ConfirmedOptions &options)
{
    JsonWriter json;
    json.sink = out;
    WriteState(json, s, imports, options);
    json.Flush(true);
    return !json.failed;
}

} // namespace standin
