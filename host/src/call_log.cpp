// The call log: calls kept as they were passed, their text written when
// they are read.
#include "standin/call_log.h"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "few_bytes.h"
#include "standin/model.h"
#include "text.h"

namespace standin {

namespace {

constexpr std::int32_t kNullRef = CallLog::kNullRef;
constexpr std::int32_t kForeignRef = CallLog::kForeignRef;

// Passing through int32_t makes a word with its top bit set read as negative: 0xFFFFFFFF comes
// back as -1.
int IntOf(std::uint32_t v) { return static_cast<int>(static_cast<std::int32_t>(v)); }

// Copies the bits and converts no value: the word 0x3F800000 gives 1.0. Reading through a cast
// pointer would break the aliasing rules.
float FloatOf(std::uint32_t v)
{
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// The two reserved ids are tested before any number is written; any other id, say 7, becomes "#7".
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

// Reads three words in a row, so v must have at least that many left.
void AppendColorText(std::string &out, const std::uint32_t *v)
{
    text::AppendColor(out, ::Color(FloatOf(v[0]), FloatOf(v[1]), FloatOf(v[2])));
}

// The names stand in the order of STANDIN_OPERATIONS and OpName indexes them by an Op's value, so
// the two orders must agree.
constexpr const char *kOpNames[] = {
#define STANDIN_OPERATION_NAME(name) #name,
    STANDIN_OPERATIONS(STANDIN_OPERATION_NAME)
#undef STANDIN_OPERATION_NAME
};
constexpr std::size_t kOps = sizeof kOpNames / sizeof kOpNames[0];

// Value words before a form's string, or all of them for forms without one.
constexpr std::uint32_t FixedValues(CallLog::Form form)
{
    using F = CallLog::Form;
    // At steps over a call by this count, so it must match the values the writer of that form
    // adds. A wrong count misreads that call's string and every call after it.
    switch (form) {
    case F::None: return 0;
    case F::Int: return 1;
    case F::Ints: return 2;
    case F::Float: return 1;
    case F::Color: return 3;
    case F::String: return 0;
    case F::IntFloat: return 2;
    case F::IntColor: return 4;
    case F::Ref: return 1;
    case F::IntRef: return 2;
    // The int lies before the string, though it is printed after it, so its place is v[0] whatever
    // the string's length.
    case F::StringInt: return 1;
    case F::Text: return 0;
    }
    return 0;
}

constexpr bool HasString(CallLog::Form form)
{
    return form == CallLog::Form::String || form == CallLog::Form::StringInt || form == CallLog::Form::Text;
}

// Rounds up to whole words: 0 bytes take none, 1 to 4 take one, 5 take two.
constexpr std::uint32_t WordsFor(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 3) / 4); }

constexpr std::uint32_t kFirstWords = 8;

// Copies a string of n bytes into the words at `to` and clears the rest
// of its last word. Inlined where it is called, so that a short string's
// copy makes no call.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CopyStringIntoWords(std::uint32_t *to, const char *s, std::size_t n)
{
    // An empty string has no last word; without this return the index below would wrap round.
    if (n == 0)
        return;
    // Cleared before the copy, which then covers the bytes in use: a string of 5 bytes fills one
    // word and leaves three zero bytes in the second.
    to[WordsFor(n) - 1] = 0;
    CopyFewBytes(to, s, n);
}

} // namespace

const char *OpName(Op op)
{
    // A value outside the table gives "?" instead of a read past its end.
    const auto i = static_cast<std::size_t>(op);
    return i < kOps ? kOpNames[i] : "?";
}

// One call read back from the words.
struct CallLog::Decoded {
    const char *op;
    Form form;
    TimeValue time;
    // This pointer and s lead into the log's own words, so a Decoded must be used before the log
    // grows, is assigned or is cleared.
    const std::uint32_t *v; // the fixed values
    const char *s;          // the string, or null
    std::uint32_t length;   // its length
};

CallLog::CallLog(const CallLog &other) : count_(other.count_) { CopyWords(other); }

CallLog::CallLog(CallLog &&other) noexcept
    : words_(other.words_), end_(other.end_), limit_(other.limit_), count_(other.count_)
{
    if (other.borrowed_) {
        // Words the other log's owner holds stay with it: these are copied
        // (a log this size was kept in an object, so the block is small).
        CopyWords(other);
        // The other log keeps the borrowed words as its room and starts again at their beginning.
        other.end_ = other.words_;
        other.count_ = 0;
        other.readCall_ = other.readWord_ = 0;
        return;
    }
    // With its pointers left in place, the other log's destructor would give back the block this
    // one now holds.
    other.words_ = other.end_ = other.limit_ = nullptr;
    other.count_ = 0;
    other.readCall_ = other.readWord_ = 0;
}

// Overwrites the pointers without giving anything back, so it suits only a log under construction.
// The new block has no spare room, and the next call added makes it grow.
void CallLog::CopyWords(const CallLog &other)
{
    words_ = end_ = limit_ = nullptr;
    const std::uint32_t used = other.Used();
    if (used == 0)
        return;
    words_ = static_cast<std::uint32_t *>(TakeBlock(used * sizeof(std::uint32_t)));
    std::memcpy(words_, other.words_, used * sizeof(std::uint32_t));
    end_ = limit_ = words_ + used;
}

// The parameter is already a copy or a moved log, so swapping is enough: the old words leave with
// it and its destructor deals with them. borrowed_ must travel with words_, since it decides
// whether they are given back.
CallLog &CallLog::operator=(CallLog other) noexcept
{
    std::swap(words_, other.words_);
    std::swap(end_, other.end_);
    std::swap(limit_, other.limit_);
    std::swap(count_, other.count_);
    std::swap(borrowed_, other.borrowed_);
    // The remembered read position belonged to the words just swapped out.
    readCall_ = readWord_ = 0;
    return *this;
}

CallLog::~CallLog()
{
    if (words_ && !borrowed_)
        GiveBlock(words_, Capacity() * sizeof(std::uint32_t));
}

void CallLog::clear()
{
    // The storage goes too, so that a cleared log holds no block.
    *this = CallLog();
}

// The capacity must be at least Used(), which is not checked here. The log is left as it was until
// the new block has been taken.
void CallLog::Reallocate(std::uint32_t capacity)
{
    auto *grown = static_cast<std::uint32_t *>(TakeBlock(capacity * sizeof(std::uint32_t)));
    const std::uint32_t used = Used();
    if (words_) {
        std::memcpy(grown, words_, used * sizeof(std::uint32_t));
        // Borrowed words stay with their owner. Capacity() must still describe the old block here,
        // so the pointers change only afterwards.
        if (!borrowed_)
            GiveBlock(words_, Capacity() * sizeof(std::uint32_t));
    }
    words_ = grown;
    end_ = grown + used;
    limit_ = grown + capacity;
    borrowed_ = false;
}

void CallLog::ReserveWords(std::size_t n)
{
    // Subtracting on the right keeps the test from wrapping, as Used() + n could.
    if (n > UINT32_MAX / 2 - Used())
        throw std::length_error("CallLog::ReserveWords");
    const std::uint32_t want = Used() + static_cast<std::uint32_t>(n);
    if (want <= Capacity())
        return;
    Reallocate(want);
}

void CallLog::Grow(std::uint32_t n)
{
    if (n > UINT32_MAX / 2 - Used())
        throw std::length_error("CallLog: log too long");
    // Doubling keeps the number of moves low: with 6 of 8 words used and 5 more needed, the need
    // is 11 and the block becomes 16. The limit above keeps the need below 2^31, so the doubling
    // cannot wrap.
    std::uint32_t want = Capacity() ? Capacity() : kFirstWords;
    while (want < Used() + n)
        want *= 2;
    Reallocate(want);
}

// Lays down the head, a time word if the time needs one, and room for the values: two values and a
// time word make 1 + 1 + 2 = 4 words. The call is already counted on return, so the caller must
// fill the returned words before the log is used again.
std::uint32_t *CallLog::Add(Op op, TimeValue t, Form form, std::uint32_t values, std::uint32_t flags)
{
    const std::uint32_t timeKind = TimeKind(t);
    const std::uint32_t timeWords = timeKind == kTimeWord ? 1 : 0;
    const std::uint32_t n = 1 + timeWords + values;
    if (static_cast<std::size_t>(limit_ - end_) < n)
        Grow(n);
    // Read only after Grow, which moves the words.
    std::uint32_t *p = end_;
    end_ += n;
    ++count_;
    p[0] = Head(op, timeKind, form, flags);
    if (timeWords)
        p[1] = static_cast<std::uint32_t>(t);
    return p + 1 + timeWords;
}

std::uint32_t *CallLog::AddWithString(Op op, TimeValue t, Form form, std::uint32_t values, const char *s,
                                      std::size_t n)
{
    // Null is a flag in the head and takes no length word, while an empty string stores a length
    // of 0, so the two stay distinct when read.
    if (!s)
        return Add(op, t, form, values, kNullString);
    if (n > UINT32_MAX / 2)
        throw std::length_error("CallLog: string too long");
    const std::uint32_t stringWords = WordsFor(n);
    // The extra word holds the length: "abcde" after one value needs 1 + 1 + 2 = 4 words beyond
    // the head.
    std::uint32_t *v = Add(op, t, form, values + 1 + stringWords);
    v[values] = static_cast<std::uint32_t>(n);
    CopyStringIntoWords(v + values + 1, s, n);
    return v;
}

void CallLog::String(Op op, const char *s)
{
    String(op, s, s ? std::strlen(s) : 0);
}

void CallLog::String(Op op, const char *s, std::size_t length)
{
    // Most often a short name and room for it: its words are written here
    // with no call at all (the copy of a few bytes makes none), so that
    // nothing is kept across one.
    if (!s || length > kFewBytes || static_cast<std::size_t>(limit_ - end_) < 2 + WordsFor(length))
        return StringSlowly(op, s, length);
    // The same layout AddWithString makes with no time and no values; At reads both alike, so they
    // must change together.
    std::uint32_t *p = end_;
    end_ += 2 + WordsFor(length);
    ++count_;
    p[0] = Head(op, kTimeNone, Form::String, 0);
    p[1] = static_cast<std::uint32_t>(length);
    CopyStringIntoWords(p + 2, s, length);
}

void CallLog::StringSlowly(Op op, const char *s, std::size_t length)
{
    AddWithString(op, -1, Form::String, 0, s, length);
}

void CallLog::StringInt(Op op, const char *s, int a)
{
    // The int's word is there for a null string too, as Add makes room for the values either way.
    AddWithString(op, -1, Form::StringInt, 1, s, s ? std::strlen(s) : 0)[0] = Bits(a);
}

void CallLog::Text(Op op, const std::string &args, TimeValue t)
{
    AddWithString(op, t, Form::Text, 0, args.data(), args.size());
}

// Calls differ in length, so this walks from one to the next, starting at the last call read when
// i is not before it. Reading in order thus costs one step a call. Even this const method moves
// the read position, so threads must not read one log at the same time.
CallLog::Decoded CallLog::At(std::size_t i) const
{
    if (i >= count_)
        throw std::out_of_range("CallLog: no such call");
    if (i < readCall_)
        readCall_ = readWord_ = 0;
    Decoded d{};
    std::uint32_t w = readWord_;
    for (std::size_t call = readCall_;; ++call) {
        const std::uint32_t head = words_[w];
        const std::uint32_t timeKind = (head >> kTimeShift) & 3u;
        d.op = OpName(static_cast<Op>(head >> kOpShift));
        d.form = static_cast<Form>(head & kFormMask);
        d.time = timeKind == kTimeNone ? -1 : timeKind == kTimeZero ? 0 : static_cast<TimeValue>(words_[w + 1]);
        d.v = words_ + w + 1 + (timeKind == kTimeWord);
        // The index just past the fixed values: the length word if a string follows, otherwise the
        // next call's head.
        std::uint32_t after = static_cast<std::uint32_t>(d.v - words_) + FixedValues(d.form);
        d.s = nullptr;
        d.length = 0;
        if (HasString(d.form) && !(head & kNullString)) {
            d.length = words_[after];
            // The string has no closing NUL of its own, so it must be used with its length.
            d.s = reinterpret_cast<const char *>(words_ + after + 1);
            after += 1 + WordsFor(d.length);
        }
        if (call == i) {
            readCall_ = static_cast<std::uint32_t>(i);
            readWord_ = w;
            return d;
        }
        w = after;
    }
}

void CallLog::AppendArgs(std::string &out, const Decoded &d)
{
    const std::uint32_t *v = d.v;
    auto appendString = [&] {
        if (d.s)
            text::AppendQuoted(out, d.s, d.length);
        else
            out += "null";
    };
    switch (d.form) {
    case Form::None:
        break;
    case Form::Int:
        text::AppendInt(out, IntOf(v[0]));
        break;
    case Form::Ints:
        text::AppendInt(out, IntOf(v[0]));
        out += ", ";
        text::AppendInt(out, IntOf(v[1]));
        break;
    case Form::Float:
        text::AppendFloat(out, FloatOf(v[0]));
        break;
    case Form::Color:
        AppendColorText(out, v);
        break;
    case Form::String:
        appendString();
        break;
    case Form::StringInt:
        appendString();
        out += ", ";
        text::AppendInt(out, IntOf(v[0]));
        break;
    case Form::IntFloat:
        text::AppendInt(out, IntOf(v[0]));
        out += ", ";
        text::AppendFloat(out, FloatOf(v[1]));
        break;
    case Form::IntColor:
        text::AppendInt(out, IntOf(v[0]));
        out += ", ";
        AppendColorText(out, v + 1);
        break;
    case Form::Ref:
        AppendRefText(out, v[0]);
        break;
    case Form::IntRef:
        text::AppendInt(out, IntOf(v[0]));
        out += ", ";
        AppendRefText(out, v[1]);
        break;
    // The text was formatted when the call was logged, so it goes out without quotes.
    case Form::Text:
        if (d.s)
            out.append(d.s, d.length);
        break;
    }
}

std::string CallLog::Args(std::size_t i) const
{
    std::string out;
    AppendArgs(out, At(i));
    return out;
}

Call CallLog::operator[](std::size_t i) const
{
    // Decoded once for the name, the arguments and the time.
    const Decoded d = At(i);
    Call c;
    c.op = d.op;
    AppendArgs(c.args, d);
    c.time = d.time;
    return c;
}

} // namespace standin
