// The call log of a host object or interface: every operation in the order
// it was called, with its arguments and its animation time.
//
// The log keeps each call as it was passed (the operation's number, the
// form of its arguments and their binary values, strings copied), packed
// into a few 32-bit words, and writes the text of a call only when it is
// read. An import makes some fifty calls an entry; writing their text as
// they come would cost more than everything else the import does, and
// every byte a call takes is a byte each entry writes to memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "../maxtypes.h"
#include "blocks.h"
#include "noinline.h"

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

// The operations the host logs, each by its name in the host's interface.
#define STANDIN_OPERATIONS(X) \
    X(Add) X(AddNodeToScene) X(CreateNode) X(DeleteAll) X(EnableMap) X(GetINode) X(GetMAXHWnd) \
    X(GetMaterialLibrary) X(GetName) X(GetSubTexmap) X(GetTexout) X(GetUVGen) X(InitSlotType) \
    X(ReadSXPData) X(RedrawViews) X(Reference) X(SetAlphaHandling) X(SetAlphaSource) \
    X(SetAmbient) X(SetAng) X(SetBlur) X(SetBlurOffs) X(SetColor) X(SetDiffuse) X(SetDoNth) \
    X(SetFaceMap) X(SetFalloffOut) X(SetFilter) X(SetFilterType) X(SetInvert) X(SetMapName) \
    X(SetMtl) X(SetName) X(SetNth) X(SetNumSubTexmaps) X(SetOpacFalloff) X(SetOpacity) \
    X(SetOutputLevel) X(SetParams) X(SetSelfIllum) X(SetShading) X(SetShinStr) X(SetShininess) \
    X(SetSize) X(SetSoften) X(SetSpecular) X(SetSubTexmap) X(SetTexmapAmt) X(SetTextureTiling) \
    X(SetTransform) X(SetTransparencyType) X(SetTwoSided) X(SetUOffs) X(SetUScl) X(SetVOffs) \
    X(SetVScl) X(SetWire) X(SetWireSize) X(SetWireUnits)

enum class Op : std::uint16_t {
#define STANDIN_OPERATION_ENUM(name) name,
    STANDIN_OPERATIONS(STANDIN_OPERATION_ENUM)
#undef STANDIN_OPERATION_ENUM
};

// The operation's name.
HOSTAPI const char *OpName(Op op);

class HOSTAPI CallLog {
public:
    // How the arguments of a call were passed.
    enum class Form : std::uint8_t {
        None,      // ()
        Int,       // (int)
        Ints,      // (int, int)
        Float,     // (float)
        Color,     // (Color)
        String,    // (const char *), copied; null kept as null
        IntFloat,  // (int, float)
        IntColor,  // (int, Color)
        Ref,       // (object)
        IntRef,    // (int, object)
        StringInt, // (const char *, int), the string copied; null kept as null
        Text,      // arguments written when the call was made
    };

    CallLog() = default;
    CallLog(const CallLog &other);
    CallLog(CallLog &&other) noexcept;
    CallLog &operator=(CallLog other) noexcept;
    ~CallLog();

    // Reading, as from a vector of calls. Reading the calls in order costs
    // a step each; reading one far behind the last one read starts over
    // from the first.
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Call operator[](std::size_t i) const;
    Call front() const { return (*this)[0]; }
    Call back() const { return (*this)[count_ - 1]; }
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
    const_iterator end() const { return const_iterator(this, count_); }

    // Room for n more words of calls: most calls take two or three (see
    // below).
    void ReserveWords(std::size_t n);
    // Has an empty log that holds no storage keep its first calls in
    // `words`, room for `capacity` of them, which the caller keeps for as
    // long as the log lives: an object that holds its own first words
    // saves a block of its own for its log. The log never gives them back;
    // one that outgrows them moves to a block, and a copy or a moved log
    // has a block of its own.
    void StartIn(std::uint32_t *words, std::uint32_t capacity)
    {
        if (words_ || !words || capacity == 0)
            return; // a log that holds storage keeps it
        words_ = end_ = words;
        limit_ = words + capacity;
        borrowed_ = true;
    }
    void clear(); // and gives back the log's storage

    // Appending, by the host's objects and interfaces.
    void None(Op op, TimeValue t = -1) { Put<Form::None>(op, t); }
    void Int(Op op, int a, TimeValue t = -1) { Put<Form::Int>(op, t, Bits(a)); }
    void Ints(Op op, int a, int b) { Put<Form::Ints>(op, -1, Bits(a), Bits(b)); }
    void Float(Op op, float a, TimeValue t) { Put<Form::Float>(op, t, Bits(a)); }
    void Color(Op op, const ::Color &c, TimeValue t) { Put<Form::Color>(op, t, Bits(c.r), Bits(c.g), Bits(c.b)); }
    void String(Op op, const char *s);
    void String(Op op, const char *s, std::size_t length); // s of that length (null: logged as null)
    void IntFloat(Op op, int a, float b, TimeValue t) { Put<Form::IntFloat>(op, t, Bits(a), Bits(b)); }
    void IntColor(Op op, int a, const ::Color &c, TimeValue t)
    {
        Put<Form::IntColor>(op, t, Bits(a), Bits(c.r), Bits(c.g), Bits(c.b));
    }
    // Defined in model.h, where an object's id can be read: inlined in
    // every caller, as the fixed-form calls are.
    inline void Ref(Op op, const Recorded *object, bool isNull);
    inline void IntRef(Op op, int a, const Recorded *object, bool isNull);

    // The id stored for an object argument; two values no object has stand
    // for a null pointer and for a pointer the stand-in did not make.
    static constexpr std::int32_t kNullRef = INT32_MIN;
    static constexpr std::int32_t kForeignRef = INT32_MIN + 1;
    void StringInt(Op op, const char *s, int a);
    void Text(Op op, const std::string &args, TimeValue t = -1);

private:
    // The log is one run of 32-bit words, a call after the other: a head
    // word (the operation's number in the upper half; the form, how the
    // time is kept and whether a string is null in the lower), the time
    // when it is neither -1 nor 0, then the argument values (floats by
    // their bits, objects by their id, a string as its length and its
    // bytes, padded to whole words). Most calls take two or three words.
    struct Decoded;

    // The head word of a call.
    static constexpr std::uint32_t kFormMask = 0xFu;
    static constexpr std::uint32_t kTimeShift = 4; // 2 bits: how the time is kept
    static constexpr std::uint32_t kTimeNone = 0;  // -1, no time
    static constexpr std::uint32_t kTimeZero = 1;  // 0
    static constexpr std::uint32_t kTimeWord = 2;  // in the word after the head
    static constexpr std::uint32_t kNullString = 1u << 6;
    static constexpr std::uint32_t kOpShift = 16;

    // Time 0 first: the time nearly every timed call is made at.
    static constexpr std::uint32_t TimeKind(TimeValue t)
    {
        return t == 0 ? kTimeZero : t == -1 ? kTimeNone : kTimeWord;
    }
    static constexpr std::uint32_t Head(Op op, std::uint32_t timeKind, Form form, std::uint32_t flags)
    {
        return (static_cast<std::uint32_t>(op) << kOpShift) | flags | (timeKind << kTimeShift) |
               static_cast<std::uint32_t>(form);
    }

    // Appends a call of a form with fixed values. The time word is written
    // in any case (a call without one has its first value written over
    // it), so that the call is a run of stores without a branch; when the
    // log has no room for it, the call is made again after the log has
    // grown, so that the common path keeps nothing across a call. Inlined
    // in every caller whatever the optimiser makes of the whole library
    // (optimised at link time, it made this a call of its own for the many
    // setters that log a float).
    template <Form F, class... V>
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    void Put(Op op, TimeValue t, V... values)
    {
        constexpr std::uint32_t kMost = 2 + sizeof...(V);
        if (static_cast<std::size_t>(limit_ - end_) < kMost)
            return PutAfterGrowing<F>(op, t, values...);
        const std::uint32_t timeKind = TimeKind(t);
        std::uint32_t *p = end_;
        p[0] = Head(op, timeKind, F, 0);
        p[1] = static_cast<std::uint32_t>(t);
        std::uint32_t *v = p + (timeKind == kTimeWord ? 2 : 1);
        ((*v++ = values), ...);
        end_ = v;
        ++count_;
    }
    template <Form F, class... V>
    STANDIN_NOINLINE void PutAfterGrowing(Op op, TimeValue t, V... values)
    {
        Grow(2 + sizeof...(V));
        Put<F>(op, t, values...);
    }
    // Appends a call whose values take `values` words and answers where
    // they go.
    std::uint32_t *Add(Op op, TimeValue t, Form form, std::uint32_t values, std::uint32_t flags = 0);
    // Appends a call whose last value is a string of n bytes (s null: a
    // null string); `values` words come before it.
    std::uint32_t *AddWithString(Op op, TimeValue t, Form form, std::uint32_t values, const char *s,
                                 std::size_t n);
    // String for a null or long string, or one the log has no room for.
    STANDIN_NOINLINE void StringSlowly(Op op, const char *s, std::size_t length);
    void Grow(std::uint32_t n); // room for n more words
    void CopyWords(const CallLog &other); // other's words into a block of this log's own
    void Reallocate(std::uint32_t capacity); // the words moved to a block of that many
    static std::uint32_t Bits(int v) { return static_cast<std::uint32_t>(v); }
    static std::uint32_t Bits(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    Decoded At(std::size_t i) const;
    static void AppendArgs(std::string &out, const Decoded &d);

    // Words in use and words held, in words.
    std::uint32_t Used() const { return static_cast<std::uint32_t>(end_ - words_); }
    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(limit_ - words_); }

    // The log's words: those in use end at end_, the room held at limit_
    // (a call is appended at end_ with no index to scale).
    std::uint32_t *words_ = nullptr;
    std::uint32_t *end_ = nullptr;
    std::uint32_t *limit_ = nullptr;
    std::uint32_t count_ = 0;               // calls
    // The call last read and the word it starts at.
    mutable std::uint32_t readCall_ = 0, readWord_ = 0;
    bool borrowed_ = false; // words_ are the owner's (StartIn), not a block
};

} // namespace standin
