#pragma once

// One element of an IMAP response as the tokenizer delivers it: an atom, a string (quoted or
// literal), NIL, or a parenthesised list of elements.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cclient {

struct Value {
    enum class Kind { Atom, String, Nil, List };

    Kind kind = Kind::Atom;
    std::string text;          // atom or string contents; empty for NIL and lists
    std::vector<Value> items;  // list elements
    bool literal = false;      // the string came as a literal (kept for printing)
    // A literal longer than the reader's limit: its announced size. Its bytes were read and
    // dropped, so `text` is empty and the connection stays usable.
    uint64_t dropped = 0;

    bool operator==(const Value&) const = default;

    bool IsAtom() const { return kind == Kind::Atom; }
    bool IsString() const { return kind == Kind::String; }
    bool IsNil() const { return kind == Kind::Nil; }
    bool IsList() const { return kind == Kind::List; }
    // An atom or a string: what the grammar calls an astring.
    bool IsAstring() const { return kind == Kind::Atom || kind == Kind::String; }
    bool IsDropped() const { return dropped != 0; }
    // An atom equal to `word`, ignoring ASCII case.
    bool IsAtom(std::string_view word) const;
};

Value Atom(std::string text);
Value Quoted(std::string text);
Value Literal(std::string text);
// A literal of `size` bytes (more than the limit) whose bytes were dropped.
Value DroppedLiteral(uint64_t size);
Value Nil();
Value List(std::vector<Value> items);

// Wire form of a value: what a server would send for it (quoted strings escaped, literals with
// their byte count; a dropped literal as that many filler bytes). Parsing the result with the same
// limits gives the same value back.
std::string ToWire(const Value& value);

// Readable one-line form for test failures: strings in double quotes with C escapes.
std::string Dump(const Value& value);

// ASCII case-insensitive comparison, the way IMAP compares keywords.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace cclient
