// The call log of a host object or interface: every operation in the order
// it was called, with its arguments and its animation time.
//
// The log keeps each call as it was passed (the operation's name, the form
// of its arguments and their binary values, strings copied) and writes the
// text of a call only when it is read. An import makes some fifty calls an
// entry; writing their text as they come would cost more than everything
// else the import does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "../maxtypes.h"
#include "blocks.h"

namespace standin {

class Recorded;

// One call as text: its name, its arguments (numbers in the host's shortest
// float form, colours as [r, g, b], strings as JSON literals, objects as #id
// or null) and its animation time, or -1 when it takes none.
struct Call {
    std::string op;
    std::string args;
    TimeValue time = -1;
};

class HOSTAPI CallLog {
public:
    // How the arguments of a call were passed.
    enum class Form : std::uint8_t {
        None,     // ()
        Int,      // (int)
        Ints,     // (int, int)
        Float,    // (float)
        Color,    // (Color)
        String,   // (const char *), copied; null kept as null
        IntFloat, // (int, float)
        IntColor, // (int, Color)
        Ref,      // (object)
        IntRef,   // (int, object)
        StringInt, // (const char *, int), the string copied; null kept as null
        Text,     // arguments written when the call was made
    };

    // What the log keeps of a call: `op` is the operation's name, a string
    // that lives as long as the program (a literal); `v` holds the values,
    // floats by their bits, objects by their id, strings as the place and
    // length of their copy in the log's text store.
    struct Entry {
        const char *op;
        TimeValue time;
        Form form;
        std::uint32_t v[4];
    };

    // Reading, as from a vector of calls.
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    Call operator[](std::size_t i) const;
    Call front() const { return (*this)[0]; }
    Call back() const { return (*this)[entries.size() - 1]; }
    const Entry &entry(std::size_t i) const { return entries[i]; }
    // The text of one call's arguments.
    std::string Args(std::size_t i) const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Call;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Call;
        const_iterator(const CallLog *log, std::size_t at) : log_(log), at_(at) {}
        Call operator*() const { return (*log_)[at_]; }
        const_iterator &operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return at_ == o.at_ && log_ == o.log_; }
        bool operator!=(const const_iterator &o) const { return !(*this == o); }

    private:
        const CallLog *log_;
        std::size_t at_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, entries.size()); }

    void reserve(std::size_t n) { entries.reserve(n); }
    void clear(); // and gives back the log's storage

    // Appending, by the host's objects and interfaces.
    void None(const char *op, TimeValue t = -1) { Add(op, t, Form::None); }
    void Int(const char *op, int a, TimeValue t = -1) { Add(op, t, Form::Int).v[0] = Bits(a); }
    void Ints(const char *op, int a, int b);
    void Float(const char *op, float a, TimeValue t) { Add(op, t, Form::Float).v[0] = Bits(a); }
    void Color(const char *op, const ::Color &c, TimeValue t);
    void String(const char *op, const char *s);
    void String(const char *op, const char *s, std::size_t length); // s not null, of that length
    void IntFloat(const char *op, int a, float b, TimeValue t);
    void IntColor(const char *op, int a, const ::Color &c, TimeValue t);
    // An object by its id: `object` is what the stand-in made (null when the
    // pointer was not one of its objects), `isNull` whether the pointer was
    // null.
    void Ref(const char *op, const Recorded *object, bool isNull);
    void IntRef(const char *op, int a, const Recorded *object, bool isNull);
    void StringInt(const char *op, const char *s, int a);
    void Text(const char *op, const std::string &args, TimeValue t = -1);

private:
    Entry &Add(const char *op, TimeValue t, Form form)
    {
        Entry &e = entries.emplace_back();
        e.op = op;
        e.time = t;
        e.form = form;
        return e;
    }
    static std::uint32_t Bits(int v) { return static_cast<std::uint32_t>(v); }
    static std::uint32_t Bits(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    void Keep(Entry &e, const char *s, std::size_t n); // copies s into the text store
    void KeepString(Entry &e, const char *s);          // s, or null as null
    void AppendString(std::string &out, const Entry &e) const;
    void AppendArgs(std::string &out, const Entry &e) const;

    std::vector<Entry, BlockAllocator<Entry>> entries;
    std::basic_string<char, std::char_traits<char>, BlockAllocator<char>> texts;
};

} // namespace standin
