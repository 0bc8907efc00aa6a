/*
 * Turns a JSON text into a tree of Value nodes by recursive descent and answers lookups in that
 * tree. Parse clears the result, then one Parser walks the text front to back with a single
 * cursor: Document calls Element, which picks a reader by the value's first byte and is called
 * again for nested values. A failing step answers false, its callers pass that up, and the first
 * message recorded is the one reported. Index lookups that find nothing give a shared null Value,
 * so they can be chained without checks.
 */
#include "json_value.h"

#include <cstdlib>

namespace hostjson {

namespace {

// One constant null shared by both operator[] forms: they return references and need an object
// that outlives the call.
const Value &NullValue()
{
    static const Value v;
    return v;
}

// Good for one text only: pos and error are not reset, and s is a reference, so the text must
// outlive the parser.
class Parser {
public:
    explicit Parser(const std::string &t) : s(t) {}

    // For "{} {}" the first object ends at byte 2 and the space moves pos to 3, short of the size
    // 5, so the text is refused.
    bool Document(Value &out)
    {
        SkipSpace();
        if (!Element(out, 0))
            return false;
        SkipSpace();
        return pos == s.size() || Fail("text after the value");
    }

    std::string error;

private:
    // Keeps the first message, the one nearest the cause: when Hex4 fails on a low surrogate,
    // StringText's own Fail after it changes nothing.
    bool Fail(const char *what)
    {
        if (error.empty())
            error = std::string(what) + " at byte " + std::to_string(pos);
        return false;
    }

    void SkipSpace()
    {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
    }

    // compare clips its range at the end of the text, so a cut word is merely unequal. "nan" comes
    // here by its n and fails against "null".
    bool Literal(const char *word)
    {
        const std::string w(word);
        if (s.compare(pos, w.size(), w) != 0)
            return Fail("bad literal");
        pos += w.size();
        return true;
    }

    // Expects leading space skipped and a fresh Value, since only the fields of the kind found are
    // set. The depth check bounds the recursion: the outermost value has depth 0, so 201 nested
    // arrays pass and the 202nd fails.
    bool Element(Value &v, int depth)
    {
        if (depth > 200)
            return Fail("too deep");
        if (pos >= s.size())
            return Fail("value expected");
        const char c = s[pos];
        if (c == '{')
            return ObjectValue(v, depth);
        if (c == '[')
            return ArrayValue(v, depth);
        if (c == '"') {
            v.kind = Value::String;
            return StringText(v.text);
        }
        if (c == 't' || c == 'f') {
            v.kind = Value::Bool;
            v.boolean = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            v.kind = Value::Null;
            return Literal("null");
        }
        return NumberText(v);
    }

    bool ObjectValue(Value &v, int depth)
    {
        v.kind = Value::Object;
        ++pos;
        SkipSpace();
        // Only here may '}' stand in place of a key; after a comma the loop demands one, which is
        // how {"a": 1,} is refused.
        if (pos < s.size() && s[pos] == '}') {
            ++pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (pos >= s.size() || s[pos] != '"')
                return Fail("key expected");
            std::string key;
            if (!StringText(key))
                return false;
            if (v.Find(key))
                return Fail("duplicate key");
            SkipSpace();
            if (pos >= s.size() || s[pos] != ':')
                return Fail("':' expected");
            ++pos;
            SkipSpace();
            // Appended first and filled in place; the reference stays valid because the nested
            // call grows only the child's own lists.
            v.members.emplace_back(key, Value());
            if (!Element(v.members.back().second, depth + 1))
                return false;
            SkipSpace();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == '}') {
                ++pos;
                return true;
            }
            return Fail("',' or '}' expected");
        }
    }

    bool ArrayValue(Value &v, int depth)
    {
        v.kind = Value::Array;
        ++pos;
        SkipSpace();
        // Must come before the loop, which appends an item before it knows that a value follows.
        if (pos < s.size() && s[pos] == ']') {
            ++pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            v.items.emplace_back();
            if (!Element(v.items.back(), depth + 1))
                return false;
            SkipSpace();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == ']') {
                ++pos;
                return true;
            }
            return Fail("',' or ']' expected");
        }
    }

    // The lead byte tells the length and each later byte carries six bits: 0xE9 gives 0xC0 | 3 =
    // 0xC3, then 0x80 | 0x29 = 0xA9.
    static void PutUtf8(std::string &out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool Hex4(unsigned &cp)
    {
        // pos is at most the size here, so the subtraction cannot wrap.
        if (s.size() - pos < 4)
            return Fail("short \\u escape");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s[pos++];
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= static_cast<unsigned>(h - 'A' + 10);
            else
                return Fail("bad hex digit");
        }
        return true;
    }

    // One UTF-8 sequence, checked: no overlong forms, no surrogates.
    bool Utf8(std::string &out)
    {
        const unsigned char c = static_cast<unsigned char>(s[pos]);
        int more;
        unsigned cp;
        // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past
        // 0x10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return Fail("invalid UTF-8 lead byte");
        }
        if (s.size() - pos <= static_cast<size_t>(more))
            return Fail("cut UTF-8 sequence");
        for (int i = 1; i <= more; ++i) {
            const unsigned char k = static_cast<unsigned char>(s[pos + i]);
            if ((k & 0xC0) != 0x80)
                return Fail("invalid UTF-8 continuation");
            cp = (cp << 6) | (k & 0x3F);
        }
        // Two-byte forms need no length check, as the lead range settled it. F4 90 80 80 gives
        // 0x110000 and is refused; ED A0 80 gives the surrogate 0xD800.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail("invalid UTF-8 value");
        out.append(s, pos, static_cast<size_t>(more) + 1);
        pos += static_cast<size_t>(more) + 1;
        return true;
    }

    // Appends to out without clearing it, so callers pass an empty string; after a failure it
    // holds the part decoded so far.
    bool StringText(std::string &out)
    {
        ++pos; // opening quote
        for (;;) {
            if (pos >= s.size())
                return Fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(s[pos]);
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c < 0x20)
                return Fail("control character in string");
            if (c >= 0x80) {
                if (!Utf8(out))
                    return false;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++pos;
                continue;
            }
            ++pos;
            if (pos >= s.size())
                return Fail("cut escape");
            const char e = s[pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!Hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    // At the end of the text this compares an empty range, so a pair cut short is
                    // reported as a lone surrogate.
                    if (s.compare(pos, 2, "\\u") != 0)
                        return Fail("lone high surrogate");
                    pos += 2;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return Fail("bad low surrogate");
                    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail("lone low surrogate");
                }
                PutUtf8(out, cp);
                break;
            }
            default:
                return Fail("bad escape");
            }
        }
    }

    bool Digits()
    {
        const size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        return pos > start;
    }

    bool NumberText(Value &v)
    {
        const size_t start = pos;
        if (s[pos] == '-')
            ++pos;
        // A leading zero stands alone: "01" ends as the number 0 after one byte, and Document then
        // refuses the 1.
        if (pos < s.size() && s[pos] == '0') {
            ++pos;
        } else if (!Digits()) {
            return Fail("value expected");
        }
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (!Digits())
                return Fail("digits expected after '.'");
        }
        if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
            ++pos;
            if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
                ++pos;
            if (!Digits())
                return Fail("digits expected in exponent");
        }
        // Only the span is stored, unconverted, so -2.5e-3 keeps its spelling.
        v.kind = Value::Number;
        v.text = s.substr(start, pos - start);
        return true;
    }

    const std::string &s;
    size_t pos = 0;
};

} // namespace

// The pointer leads into members and holds only until that list changes. Values of other kinds
// have no members and give null.
const Value *Value::Find(const std::string &key) const
{
    for (const auto &m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

const Value &Value::operator[](const std::string &key) const
{
    const Value *v = Find(key);
    return v ? *v : NullValue();
}

// A literal 0 as index picks this overload, because a std::string would need a user-defined
// conversion.
const Value &Value::operator[](size_t i) const { return i < items.size() ? items[i] : NullValue(); }

std::vector<std::string> Value::Keys() const
{
    std::vector<std::string> keys;
    for (const auto &m : members)
        keys.push_back(m.first);
    return keys;
}

// Converts on each call; a null Value has empty text and reads as 0, so check kind where that
// matters.
double Value::AsNumber() const { return std::strtod(text.c_str(), nullptr); }

// out is cleared before the text is read, so text must not be a string inside out. After a failure
// out may hold a partial tree, and error is written only then.
bool Parse(const std::string &text, Value &out, std::string *error)
{
    Parser p(text);
    out = Value();
    const bool ok = p.Document(out);
    if (!ok && error)
        *error = p.error;
    return ok;
}

} // namespace hostjson
