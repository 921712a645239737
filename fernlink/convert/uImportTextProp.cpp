#include "fernlink/convert/uImportTextProp.h"

#include "platform/mapi/codepage.h"

namespace fernlink {

mapi::PropValue TextProp(mapi::PropTag tag, const std::string& text, std::string_view utf8) {
    if (utf8.empty() || mapi::Cp1252ToUtf8(text) == utf8) return mapi::String8Prop(tag, text);
    return mapi::UnicodeProp(mapi::PROP_TAG(mapi::PT_UNICODE, mapi::PROP_ID(tag)),
                             mapi::Utf8ToUtf16(utf8));
}

}  // namespace fernlink
