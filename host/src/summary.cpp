// The session's state as a short text for people. Like the JSON, it goes to
// a stream in pieces as it is made, a material or a line at a time.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "standin/controls.h"
#include "standin/model.h"
#include "text.h"

namespace standin {

namespace {

const char *ChannelRole(int channel)
{
    switch (channel) {
    case 1: return "texture 1/2 (diffuse)";
    case 2: return "specular";
    case 4: return "shininess";
    case 5: return "self-illum";
    case 6: return "opacity";
    case 8: return "bump";
    case 9: return "reflection";
    default: return "channel";
    }
}

// Text in quotes for people: controls (standin/controls.h), quotes and
// backslashes as \xNN, every other byte as it is.
void PlainQuoted(std::string &out, const char *s, size_t n)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // ControlBytesAt is asked only when no control is pending, so the later bytes of a control are
    // not taken for new characters. If it answers 2 at i, bytes i and i+1 are both escaped and it
    // is asked again at i+2.
    size_t control = 0; // bytes of a control still to escape
    for (size_t i = 0; i < n; ++i) {
        if (control == 0)
            control = ControlBytesAt(s, n, i);
        // Has to be unsigned: where char is signed, a byte from 0x80 up would be negative and
        // index outside hex. A quote, 0x22, comes out as \x22.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (control > 0 || c == '"' || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
        if (control > 0)
            --control;
    }
    out += '"';
}

// Numbers for people: four significant digits (the JSON has them exact).
std::string Readable(float v)
{
    std::string text;
    // Only namespaces, types and templates are looked up before ::, so the local string named text
    // does not hide the namespace.
    text::AppendReadable(text, v);
    return text;
}

// Appends to a string it does not own; WriteSummary writes to the same string and flushes it
// between calls, so the order of calls is the order of the text. path holds the textures whose
// sub-maps are being written, outermost first.
class SummaryWriter {
public:
    SummaryWriter(const Session &s, std::string &o) : session(s), out(o) {}

    void Quoted(const std::string &s) { PlainQuoted(out, s.data(), s.size()); }
    void Quoted(const char *s) { PlainQuoted(out, s, std::char_traits<char>::length(s)); }
    static std::string QuotedText(const std::string &s)
    {
        std::string text;
        PlainQuoted(text, s.data(), s.size());
        return text;
    }

    void Int(long long v) { text::AppendInt(out, v); }
    void Float(float v) { text::AppendReadable(out, v); }
    // n must not be negative: the cast would turn it into a huge count.
    void Indent(int n) { out.append(static_cast<size_t>(n), ' '); }

    // A colour as 0-255 bytes, then its floats: "255 128 0  (1, 0.502, 0)".
    void Colour(const char *label, const std::optional<Color> &c)
    {
        if (!c)
            return;
        Indent(6);
        out += label;
        // Pads the label to nine columns, so "specular" gets one space and "ambient" two. A label
        // of more than nine characters would make the count negative.
        Indent(9 - static_cast<int>(std::char_traits<char>::length(label)));
        std::string bytes;
        for (float v : {c->r, c->g, c->b}) {
            if (!bytes.empty())
                bytes += ' ';
            // A NaN becomes 0, and the clamp comes before the cast, since converting a float
            // outside the range of int is undefined. So 0.502 scales and rounds to 128, while 1.5
            // gives 383 and is held at 255.
            const float scaled = std::round(v * 255.0f);
            const int b = scaled != scaled ? 0 : static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
            text::AppendInt(bytes, b);
        }
        out += bytes;
        Indent(std::max(1, 12 - static_cast<int>(bytes.size())));
        out += '(';
        Float(c->r);
        out += ", ";
        Float(c->g);
        out += ", ";
        Float(c->b);
        out += ")\n";
    }

    // The calls for one line share any: the first setting that is present writes the indent and
    // raises the flag, later ones write two spaces instead. If shininess is unset and strength is
    // 0.5, strength starts the line and opacity follows it.
    void Setting(bool &any, const char *label, const std::optional<float> &v)
    {
        if (!v)
            return;
        out += any ? "  " : "";
        if (!any)
            Indent(6);
        any = true;
        out += label;
        out += ' ';
        Float(*v);
    }

    // Shows a selection for reading; filter, falloff, wire and other settings appear only in the
    // JSON.
    void Material(const MaterialState &m)
    {
        out += "  #";
        Int(m.rec.id);
        out += ' ';
        Quoted(m.name.data());
        if (m.shading) {
            static const char *const kShadingNames[] = {"constant", "phong", "metal"};
            out += "  shading ";
            Int(*m.shading);
            // The bound matches the three names; any other value is shown as its number alone. 1
            // reads "shading 1 (phong)", 5 only "shading 5".
            if (*m.shading >= 0 && *m.shading < 3) {
                out += " (";
                out += kShadingNames[*m.shading];
                out += ')';
            }
        }
        out += '\n';
        Colour("ambient", m.ambient);
        Colour("diffuse", m.diffuse);
        Colour("specular", m.specular);
        bool any = false;
        Setting(any, "shininess", m.shininess);
        Setting(any, "strength", m.shinStrength);
        Setting(any, "opacity", m.opacity);
        Setting(any, "self-illum", m.selfIllum);
        // Without this test a material with none of the four settings would get an empty line.
        if (any)
            out += '\n';
        if (m.maps.empty())
            return;
        Indent(6);
        out += "channels\n";
        for (const auto &[number, ch] : m.maps) {
            Indent(8);
            Int(number);
            out += ' ';
            out += ChannelRole(number);
            if (ch.amount) {
                out += "  amount ";
                Float(*ch.amount);
            }
            if (ch.enabled)
                out += *ch.enabled ? "  on" : "  off";
            out += '\n';
            if (ch.textureSet) {
                // A channel set to no texture still gets a line, "none". The 10 is passed on so
                // that sub-maps are indented from this column.
                Indent(10);
                Texture(ch.texture, 10);
            }
        }
    }

    // One line for the texture, then its sub-maps indented below it.
    void Texture(const Texmap *t, int indent)
    {
        // The caller has already indented this line; indent only serves to place the sub-maps two
        // columns further in. Each way out of the method has ended its line.
        if (!t) {
            out += "none\n";
            return;
        }
        const auto *r = RecordOf(t);
        const auto *common = CommonOf(t);
        out += r ? r->rec.cls : std::string_view("unknown");
        // Textures and materials are numbered apart, so texture #0 and material #0 are different
        // objects.
        if (r) {
            out += " #";
            Int(r->rec.id);
        }
        // Tested once class and id are out, so the repeat can be matched by its number to the
        // texture above it.
        if (std::find(path.begin(), path.end(), t) != path.end()) {
            out += " (holds itself)\n";
            return;
        }
        // The details after the class, parted by commas; a file name first.
        std::vector<std::string> parts;
        const auto part = [&parts](const std::string &label, long long v) {
            std::string p = label;
            p += ' ';
            text::AppendInt(p, v);
            parts.push_back(std::move(p));
        };
        if (const auto *b = AsState<BitmapState>(t)) {
            if (b->fileName)
                parts.push_back(QuotedText(*b->fileName));
            if (b->uvgen.tiling)
                part("tiling", *b->uvgen.tiling);
            // Shown only when on, while the JSON also has an invert that was set to 0.
            if (b->texout.invert && *b->texout.invert)
                parts.push_back("inverted");
            if (b->generalSetting)
                part("general", *b->generalSetting);
        }
        if (const auto *x = AsState<SxpState>(t)) {
            parts.push_back(QuotedText(x->madeFor.data()));
            if (x->dataSet)
                parts.push_back("data " + std::to_string(x->data.size()) + " bytes");
        }
        if (const auto *c = AsState<CubicState>(t)) {
            if (c->size)
                part("size", *c->size);
            if (c->rerender)
                part("rerender", *c->rerender);
            if (c->nthFrame)
                part("every", *c->nthFrame);
        }
        if (const auto *m = AsState<MirrorState>(t)) {
            if (m->rerender)
                part("rerender", *m->rerender);
            if (m->nthFrame)
                part("every", *m->nthFrame);
        }
        if (common) {
            if (common->subMapCount)
                parts.push_back(std::to_string(*common->subMapCount) + " sub-maps");
            for (const auto &[i, c] : common->colors) {
                std::string p = "colour " + std::to_string(i) + " (";
                p += Readable(c.r);
                p += ", ";
                p += Readable(c.g);
                p += ", ";
                p += Readable(c.b);
                p += ')';
                parts.push_back(std::move(p));
            }
            if (common->outputAmount)
                parts.push_back("output " + Readable(*common->outputAmount));
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            // A file name follows the class after a space, anything else after a comma: BitmapTex
            // #2 "a.tga", tiling 3 but StdCubic #1, size 64. This relies on the file name being
            // pushed first and on no part being empty, as its first character is read.
            out += i == 0 && parts[i][0] == '"' ? " " : ", ";
            out += parts[i];
        }
        out += '\n';
        if (!common)
            return;
        // Pushed only around the sub-maps, the one place that recurses. The returns above all come
        // earlier, so push and pop stay paired.
        path.push_back(t);
        for (const auto &[i, ch] : common->subMaps) {
            Indent(indent + 2);
            Int(i);
            out += ": ";
            Texture(ch.texture, indent + 2);
        }
        path.pop_back();
    }

    // A texture in the library reads as not a material, because StdMaterialId looks only in the
    // list of materials.
    void MaterialName(const MtlBase *m)
    {
        const int id = session.StdMaterialId(m);
        if (id < 0) {
            out += m ? "(not a material of this session)" : "none";
            return;
        }
        out += '#';
        Int(id);
        out += ' ';
        // The id can serve as an index because StdMaterialId returned it only after finding m at
        // that place in the list.
        Quoted(session.materials[static_cast<size_t>(id)]->name.data());
    }

private:
    const Session &session;
    std::string &out;
    std::vector<const Texmap *> path;
};

// Fills text.out for both functions below. Flushes fall between whole materials or lines, when the
// writer holds no unfinished text.
void WriteSummary(text::Streamed &text, const Session &s, const std::vector<ImportRun> &imports,
                  const ConfirmedOptions &options)
{
    std::string &out = text.out;
    SummaryWriter w(s, out);

    out += "Imports\n";
    for (const ImportRun &run : imports) {
        out += "  ";
        w.Quoted(run.file);
        // Only a result of exactly 1 counts as ok; 0, 2 or a negative number reads as failed, with
        // the number beside it.
        out += run.result == 1 ? "  ok (" : "  failed (";
        w.Int(run.result);
        out += ")\n";
    }
    out += "Options: sample spheres ";
    out += options.createSceneEntries ? "on" : "off";
    out += ", new library ";
    out += options.newLibrary ? "on" : "off";
    out += '\n';

    out += "Materials (";
    w.Int(static_cast<long long>(s.materials.size()));
    out += ")\n";
    for (const auto &m : s.materials) {
        w.Material(*m);
        text.Flush();
    }

    out += "Library (";
    w.Int(static_cast<long long>(s.library.size()));
    out += ")\n";
    for (const MtlBase *m : s.library) {
        out += "  ";
        w.MaterialName(m);
        out += '\n';
        text.Flush();
    }

    out += "Scene (";
    w.Int(static_cast<long long>(s.scene.size()));
    out += ")\n";
    for (const NodeState *n : s.scene) {
        out += "  ";
        w.Quoted(n->name);
        const Point3 p = n->transform.GetTrans();
        out += " at (";
        w.Float(p.x);
        out += ", ";
        w.Float(p.y);
        out += ", ";
        w.Float(p.z);
        out += "), material ";
        w.MaterialName(n->material);
        out += '\n';
        text.Flush();
    }
}

} // namespace

std::string StateSummary(const Session &s, const std::vector<ImportRun> &imports,
                         const ConfirmedOptions &options)
{
    text::Streamed text;
    WriteSummary(text, s, imports, options);
    return std::move(text.out);
}

// Returns false when a write failed, including the forced flush at the end. The stream stays open
// for the caller.
bool WriteStateSummary(std::FILE *out, const Session &s, const std::vector<ImportRun> &imports,
                       const ConfirmedOptions &options)
{
    text::Streamed text;
    text.sink = out;
    WriteSummary(text, s, imports, options);
    text.Flush(true);
    return !text.failed;
}

} // namespace standin
