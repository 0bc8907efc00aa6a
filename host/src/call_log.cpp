// The call log: calls kept as they were passed, their text written when
// they are read.
#include "standin/call_log.h"

#include <climits>

#include "standin/model.h"
#include "text.h"

namespace standin {

namespace {

// The id stored for an object argument; two values no object has stand
// for a null pointer and for a pointer the stand-in did not make.
constexpr std::int32_t kNullRef = INT32_MIN;
constexpr std::int32_t kForeignRef = INT32_MIN + 1;

std::uint32_t RefBits(const Recorded *object, bool isNull)
{
    const std::int32_t id = isNull ? kNullRef : object ? object->rec.id : kForeignRef;
    return static_cast<std::uint32_t>(id);
}

int IntOf(std::uint32_t v) { return static_cast<int>(static_cast<std::int32_t>(v)); }

float FloatOf(std::uint32_t v)
{
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

void AppendRefText(std::string &out, std::uint32_t v)
{
    const std::int32_t id = static_cast<std::int32_t>(v);
    if (id == kNullRef) {
        out += "null";
    } else if (id == kForeignRef) {
        out += "#?";
    } else {
        out += '#';
        text::AppendInt(out, id);
    }
}

void AppendColorText(std::string &out, const std::uint32_t *v)
{
    text::AppendColor(out, ::Color(FloatOf(v[0]), FloatOf(v[1]), FloatOf(v[2])));
}

} // namespace

void CallLog::clear()
{
    // The storage goes too, so that a cleared log holds no block.
    decltype(entries)().swap(entries);
    decltype(texts)().swap(texts);
}

void CallLog::Ints(const char *op, int a, int b)
{
    Entry &e = Add(op, -1, Form::Ints);
    e.v[0] = Bits(a);
    e.v[1] = Bits(b);
}

void CallLog::Color(const char *op, const ::Color &c, TimeValue t)
{
    Entry &e = Add(op, t, Form::Color);
    e.v[0] = Bits(c.r);
    e.v[1] = Bits(c.g);
    e.v[2] = Bits(c.b);
}

void CallLog::String(const char *op, const char *s) { KeepString(Add(op, -1, Form::String), s); }

void CallLog::String(const char *op, const char *s, std::size_t length)
{
    Keep(Add(op, -1, Form::String), s, length);
}

void CallLog::IntFloat(const char *op, int a, float b, TimeValue t)
{
    Entry &e = Add(op, t, Form::IntFloat);
    e.v[0] = Bits(a);
    e.v[1] = Bits(b);
}

void CallLog::IntColor(const char *op, int a, const ::Color &c, TimeValue t)
{
    Entry &e = Add(op, t, Form::IntColor);
    e.v[0] = Bits(a);
    e.v[1] = Bits(c.r);
    e.v[2] = Bits(c.g);
    e.v[3] = Bits(c.b);
}

void CallLog::Ref(const char *op, const Recorded *object, bool isNull)
{
    Add(op, -1, Form::Ref).v[0] = RefBits(object, isNull);
}

void CallLog::IntRef(const char *op, int a, const Recorded *object, bool isNull)
{
    Entry &e = Add(op, -1, Form::IntRef);
    e.v[0] = Bits(a);
    e.v[1] = RefBits(object, isNull);
}

void CallLog::StringInt(const char *op, const char *s, int a)
{
    Entry &e = Add(op, -1, Form::StringInt);
    e.v[3] = Bits(a);
    KeepString(e, s);
}

void CallLog::Text(const char *op, const std::string &args, TimeValue t)
{
    Entry &e = Add(op, t, Form::Text);
    Keep(e, args.data(), args.size());
}

void CallLog::Keep(Entry &e, const char *s, std::size_t n)
{
    e.v[0] = static_cast<std::uint32_t>(texts.size());
    e.v[1] = static_cast<std::uint32_t>(n);
    texts.append(s, n);
}

// A string argument: v[0] and v[1] its copy, v[2] set for null.
void CallLog::KeepString(Entry &e, const char *s)
{
    e.v[2] = s == nullptr;
    if (s)
        Keep(e, s, std::strlen(s));
}

void CallLog::AppendString(std::string &out, const Entry &e) const
{
    if (e.v[2])
        out += "null";
    else
        text::AppendQuoted(out, texts.data() + e.v[0], e.v[1]);
}

void CallLog::AppendArgs(std::string &out, const Entry &e) const
{
    switch (e.form) {
    case Form::None:
        break;
    case Form::Int:
        text::AppendInt(out, IntOf(e.v[0]));
        break;
    case Form::Ints:
        text::AppendInt(out, IntOf(e.v[0]));
        out += ", ";
        text::AppendInt(out, IntOf(e.v[1]));
        break;
    case Form::Float:
        text::AppendFloat(out, FloatOf(e.v[0]));
        break;
    case Form::Color:
        AppendColorText(out, e.v);
        break;
    case Form::String:
        AppendString(out, e);
        break;
    case Form::StringInt:
        AppendString(out, e);
        out += ", ";
        text::AppendInt(out, IntOf(e.v[3]));
        break;
    case Form::IntFloat:
        text::AppendInt(out, IntOf(e.v[0]));
        out += ", ";
        text::AppendFloat(out, FloatOf(e.v[1]));
        break;
    case Form::IntColor:
        text::AppendInt(out, IntOf(e.v[0]));
        out += ", ";
        AppendColorText(out, e.v + 1);
        break;
    case Form::Ref:
        AppendRefText(out, e.v[0]);
        break;
    case Form::IntRef:
        text::AppendInt(out, IntOf(e.v[0]));
        out += ", ";
        AppendRefText(out, e.v[1]);
        break;
    case Form::Text:
        out.append(texts.data() + e.v[0], e.v[1]);
        break;
    }
}

std::string CallLog::Args(std::size_t i) const
{
    std::string out;
    AppendArgs(out, entries[i]);
    return out;
}

Call CallLog::operator[](std::size_t i) const
{
    const Entry &e = entries[i];
    Call c;
    c.op = e.op;
    AppendArgs(c.args, e);
    c.time = e.time;
    return c;
}

} // namespace standin
