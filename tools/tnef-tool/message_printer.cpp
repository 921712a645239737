#include "tools/tnef-tool/message_printer.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/streamed_value.h"
#include "platform/mapi/tags.h"

namespace tnef_tool {
namespace {

using namespace mapi;

constexpr std::size_t kShownText = 160;
constexpr std::size_t kShownBytes = 24;

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

const char* TypeName(ULONG type) {
    switch (type & ~MV_FLAG) {
        case PT_SHORT:
            return "PT_SHORT";
        case PT_LONG:
            return "PT_LONG";
        case PT_FLOAT:
            return "PT_FLOAT";
        case PT_DOUBLE:
            return "PT_DOUBLE";
        case PT_CURRENCY:
            return "PT_CURRENCY";
        case PT_APPTIME:
            return "PT_APPTIME";
        case PT_ERROR:
            return "PT_ERROR";
        case PT_BOOLEAN:
            return "PT_BOOLEAN";
        case PT_OBJECT:
            return "PT_OBJECT";
        case PT_I8:
            return "PT_I8";
        case PT_STRING8:
            return "PT_STRING8";
        case PT_UNICODE:
            return "PT_UNICODE";
        case PT_SYSTIME:
            return "PT_SYSTIME";
        case PT_CLSID:
            return "PT_CLSID";
        case PT_BINARY:
            return "PT_BINARY";
        default:
            return "PT_?";
    }
}

// Text on one line: control characters escaped, long texts cut.
std::string Quoted(const std::string& utf8) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (char c : utf8) {
        if (shown == kShownText) {
            out += "...";
            break;
        }
        auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\x" + Hex(u, 2).substr(2);
        } else {
            out += c;
        }
        if ((u & 0xC0) != 0x80) ++shown;
    }
    out += "\"";
    if (shown == kShownText) out += " (" + std::to_string(utf8.size()) + " bytes)";
    return out;
}

std::string TimeText(const FILETIME& time) {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000;
    if (time.Ticks() < kUnixEpoch) return "ft:" + std::to_string(time.Ticks());
    std::time_t seconds = static_cast<std::time_t>((time.Ticks() - kUnixEpoch) / 10000000);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return "ft:" + std::to_string(time.Ticks());
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

struct ValuePrinter {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(std::int16_t v) const { return std::to_string(v); }
    std::string operator()(std::int32_t v) const {
        return std::to_string(v) + " (" + Hex(static_cast<std::uint32_t>(v), 8) + ")";
    }
    std::string operator()(float v) const { return std::to_string(v); }
    std::string operator()(double v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(const FILETIME& v) const { return TimeText(v); }
    std::string operator()(const com::GUID& v) const { return com::FormatGuid(v); }
    std::string operator()(const std::string& v) const { return Quoted(Cp1252ToUtf8(v)); }
    std::string operator()(const std::u16string& v) const { return Quoted(Utf16ToUtf8(v)); }
    std::string operator()(const Binary& v) const {
        std::string out = std::to_string(v.size()) + " bytes";
        if (v.empty()) return out;
        out += " ";
        for (std::size_t i = 0; i < v.size() && i < kShownBytes; ++i)
            out += Hex(v[i], 2).substr(2);
        if (v.size() > kShownBytes) out += "...";
        return out;
    }
    std::string operator()(const PropError& v) const { return com::HResultName(v.scode); }
    std::string operator()(const ObjectValue&) const { return "(object)"; }
    template <class T>
    std::string operator()(const std::vector<T>& values) const {
        std::string out = "[";
        for (std::size_t i = 0; i < values.size(); ++i)
            out += (i ? ", " : "") + (*this)(values[i]);
        return out + "]";
    }
};

std::string NameText(const MAPINAMEID& name) {
    std::string out = com::FormatGuid(name.guid) + " ";
    if (name.kind == MNID_ID) return out + Hex(static_cast<std::uint32_t>(name.id), 4);
    return out + Quoted(Utf16ToUtf8(name.name));
}

HRESULT PrintProps(IMAPIProp* object, const std::string& indent, std::ostream& out) {
    PropValues values;
    HRESULT hr = object->GetProps(nullptr, MAPI_UNICODE, values);
    if (com::Failed(hr)) return hr;
    hr = ReadLargeValues(object, MAPI_UNICODE, values);
    if (com::Failed(hr)) return hr;
    PropTagArray named;
    for (const PropValue& v : values) {
        if (PROP_ID(v.tag) >= kFirstNamedPropId) named.push_back(v.tag);
    }
    std::map<ULONG, MAPINAMEID> names;
    if (!named.empty()) {
        std::vector<std::optional<MAPINAMEID>> found;
        hr = object->GetNamesFromIDs(named, nullptr, 0, found);
        if (com::Failed(hr)) return hr;
        for (std::size_t i = 0; i < named.size() && i < found.size(); ++i) {
            if (found[i]) names.emplace(PROP_ID(named[i]), *found[i]);
        }
    }
    std::map<PropTag, const PropValue*> sorted;
    for (const PropValue& v : values)
        sorted.emplace(v.tag, &v);
    for (const auto& [tag, value] : sorted) {
        out << indent << Hex(tag, 8) << ' ' << TypeName(PROP_TYPE(tag))
            << (IsMultiValued(PROP_TYPE(tag)) ? "[]" : "");
        if (PROP_ID(tag) >= kFirstNamedPropId) {
            auto name = names.find(PROP_ID(tag));
            out << ' ' << (name == names.end() ? "(no name)" : NameText(name->second));
        }
        out << " = " << std::visit(ValuePrinter{}, value->value) << '\n';
    }
    return S_OK;
}

std::string AttachmentTitle(IAttach* attach) {
    for (PropTag tag : {PR_ATTACH_LONG_FILENAME, PR_ATTACH_FILENAME, PR_DISPLAY_NAME}) {
        PropValue value;
        if (HrGetOneProp(attach, CHANGE_PROP_TYPE(tag, PT_UNICODE), value) == S_OK) {
            const auto* text = value.As<std::u16string>();
            if (text && !text->empty()) return Utf16ToUtf8(*text);
        }
    }
    return "(no name)";
}

HRESULT Print(IMessage* message, const std::string& indent, std::ostream& out) {
    HRESULT hr = PrintProps(message, indent + "  ", out);
    if (com::Failed(hr)) return hr;
    com::Ptr<IMAPITable> table;
    hr = message->GetAttachmentTable(0, table);
    if (com::Failed(hr)) return hr;
    RowSet rows;
    const PropTagArray columns{PR_ATTACH_NUM};
    hr = HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return hr;
    int position = 0;
    for (const Row& row : rows) {
        const auto* num = row[0].As<std::int32_t>();
        if (num == nullptr) continue;
        com::Ptr<IAttach> attach;
        hr = message->OpenAttach(static_cast<ULONG>(*num), nullptr, 0, attach);
        if (com::Failed(hr)) return hr;
        out << indent << "Attachment " << ++position << ": " << AttachmentTitle(attach.get())
            << '\n';
        hr = PrintProps(attach.get(), indent + "  ", out);
        if (com::Failed(hr)) return hr;
        com::Ptr<com::IUnknown> object;
        if (attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object) == S_OK) {
            out << indent << "  Embedded message\n";
            hr = Print(object.As<IMessage>().get(), indent + "  ", out);
            if (com::Failed(hr)) return hr;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT PrintMessage(IMessage* message, std::ostream& out) {
    out << "Message\n";
    return Print(message, "", out);
}

}  // namespace tnef_tool
