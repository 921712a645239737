#pragma once

#include <string>
#include <string_view>

#include "platform/mapi/prop_value.h"

namespace fernlink {

// A text property of a parsed message: the 8-bit form (`tag`, PT_STRING8) when it holds the
// whole text, else the Unicode form, so that text Windows-1252 cannot hold (Cyrillic, Chinese)
// reaches the item whole. `utf8` is the text as the reader decoded it; empty means none.
mapi::PropValue TextProp(mapi::PropTag tag, const std::string& text, std::string_view utf8);

}  // namespace fernlink
