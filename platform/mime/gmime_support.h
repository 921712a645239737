#pragma once

// GMime glue for the reader's own translation units. Never include this from a public header:
// GLib headers use the word `signals`, which Qt code defines as a macro.

#include <gmime/gmime.h>

#include <memory>

namespace mime::detail {

// Initialises GMime once per process.
void EnsureGMimeInitialised();

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

// An owned reference to a GObject.
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
using ParserOptionsPtr = std::unique_ptr<GMimeParserOptions, ParserOptionsFree>;

// Parser options for mail from anywhere: lenient about addresses, parameters and encoded words;
// undeclared 8-bit text is read as UTF-8 when it is valid UTF-8, else as Windows-1252.
ParserOptionsPtr MakeParserOptions();

}  // namespace mime::detail
