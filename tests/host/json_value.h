// A small strict JSON reader for the host tests: it accepts exactly the JSON
// grammar (UTF-8 text, no trailing commas, no duplicate keys within one
// object) and keeps numbers as their text, so tests can check how a float
// was printed as well as what it holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hostjson {

struct Value {
    enum Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Null;
    bool boolean = false;
    std::string text; // a number as written, or a string's decoded UTF-8
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    bool Has(const std::string &key) const { return Find(key) != nullptr; }
    const Value *Find(const std::string &key) const;
    // The member key; a null value when there is none (check with Has).
    const Value &operator[](const std::string &key) const;
    const Value &operator[](size_t i) const;
    std::vector<std::string> Keys() const;
    double AsNumber() const;
};

// Parses the whole text; on failure answers false with a message naming the
// byte offset.
bool Parse(const std::string &text, Value &out, std::string *error = nullptr);

} // namespace hostjson
