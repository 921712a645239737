#include "platform/mapi/pst/blob_codec.h"

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/mapi/pst/errors.h"

namespace mapi::pst {
namespace {

constexpr std::uint32_t kMarker = 0xFFFFFFFFu;
constexpr std::uint8_t kContentVersion = 1;
constexpr int kMaxNesting = 32;

class Writer {
public:
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v) { Raw(&v, 2); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void U64(std::uint64_t v) { Raw(&v, 8); }
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    // Reserves a u32 and returns its offset, to be filled by Patch.
    std::size_t Hole() {
        std::size_t at = out_.size();
        U32(0);
        return at;
    }
    void Patch(std::size_t at, std::uint32_t v) { std::memcpy(out_.data() + at, &v, 4); }
    std::size_t size() const { return out_.size(); }
    pst::Bytes Take() { return std::move(out_); }

private:
    // Little-endian hosts only (x86-64 and the usual ARM Linux targets).
    void Raw(const void* v, std::size_t n) { Bytes(v, n); }
    pst::Bytes out_;
};

static_assert(std::endian::native == std::endian::little, "the store layout assumes little-endian");

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    std::span<const std::uint8_t> Take(std::size_t n) {
        if (n > in_.size() - pos_) ThrowCorrupt("a record ends early");
        auto part = in_.subspan(pos_, n);
        pos_ += n;
        return part;
    }
    template <class T>
    T Get() {
        T v;
        std::memcpy(&v, Take(sizeof(T)).data(), sizeof(T));
        return v;
    }
    std::uint8_t U8() { return Get<std::uint8_t>(); }
    std::uint32_t U32() { return Get<std::uint32_t>(); }
    std::size_t left() const { return in_.size() - pos_; }
    bool done() const { return pos_ == in_.size(); }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

// --- values -------------------------------------------------------------------------------

void PutElement(Writer& w, std::int16_t v) {
    w.U16(static_cast<std::uint16_t>(v));
}
void PutElement(Writer& w, std::int32_t v) {
    w.U32(static_cast<std::uint32_t>(v));
}
void PutElement(Writer& w, float v) {
    w.Bytes(&v, 4);
}
void PutElement(Writer& w, double v) {
    w.Bytes(&v, 8);
}
void PutElement(Writer& w, bool v) {
    w.U8(v ? 1 : 0);
}
void PutElement(Writer& w, std::int64_t v) {
    w.U64(static_cast<std::uint64_t>(v));
}
void PutElement(Writer& w, const FILETIME& v) {
    w.U64(v.Ticks());
}
void PutElement(Writer& w, const com::GUID& v) {
    auto bytes = com::GuidToBytes(v);
    w.Bytes(bytes.data(), bytes.size());
}
void PutElement(Writer& w, const std::string& v) {
    w.Bytes(v.data(), v.size());
}
void PutElement(Writer& w, const std::u16string& v) {
    for (char16_t c : v)
        w.U16(c);
}
void PutElement(Writer& w, const Binary& v) {
    w.Bytes(v.data(), v.size());
}

template <class T>
constexpr bool kVariableSize = std::is_same_v<T, std::string> ||
                               std::is_same_v<T, std::u16string> || std::is_same_v<T, Binary>;

template <class T>
std::size_t ElementBytes(const T& v) {
    if constexpr (std::is_same_v<T, std::u16string>) {
        return v.size() * 2;
    } else {
        return v.size();
    }
}

struct ValueWriter {
    Writer& w;
    void operator()(std::monostate) const {}
    void operator()(const PropError&) const {}
    void operator()(const ObjectValue&) const {}
    void operator()(const Binary& v) const { PutElement(w, v); }
    template <class T>
    void operator()(const std::vector<T>& values) const {
        w.U32(static_cast<std::uint32_t>(values.size()));
        for (const auto& v : values) {
            if constexpr (kVariableSize<T>) w.U32(static_cast<std::uint32_t>(ElementBytes(v)));
            PutElement(w, v);
        }
    }
    template <class T>
    void operator()(const T& v) const {
        PutElement(w, v);
    }
};

template <class T>
T GetElement(Reader& r, std::size_t size) {
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return static_cast<std::int16_t>(r.Get<std::uint16_t>());
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return static_cast<std::int32_t>(r.Get<std::uint32_t>());
    } else if constexpr (std::is_same_v<T, bool>) {
        return r.U8() != 0;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return static_cast<std::int64_t>(r.Get<std::uint64_t>());
    } else if constexpr (std::is_same_v<T, FILETIME>) {
        return FILETIME::FromTicks(r.Get<std::uint64_t>());
    } else if constexpr (std::is_same_v<T, com::GUID>) {
        return com::GuidFromBytes(r.Take(16).first<16>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        auto bytes = r.Take(size);
        return std::string(bytes.begin(), bytes.end());
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        if (size % 2 != 0) ThrowCorrupt("a UTF-16 value of odd size");
        auto bytes = r.Take(size);  // before allocating: the size is not trusted
        std::u16string text(size / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        return text;
    } else if constexpr (std::is_same_v<T, Binary>) {
        auto bytes = r.Take(size);
        return Binary(bytes.begin(), bytes.end());
    } else {
        return r.Get<T>();  // float, double
    }
}

template <class T>
constexpr std::size_t FixedSize() {
    if constexpr (std::is_same_v<T, bool>) {
        return 1;
    } else if constexpr (std::is_same_v<T, FILETIME>) {
        return 8;
    } else if constexpr (std::is_same_v<T, com::GUID>) {
        return 16;
    } else {
        return sizeof(T);
    }
}

template <class T>
Value ReadSingle(Reader& r, std::size_t size) {
    if constexpr (!kVariableSize<T>) {
        if (size != FixedSize<T>()) ThrowCorrupt("a value of the wrong size");
    }
    return GetElement<T>(r, size);
}

template <class T>
Value ReadMulti(Reader& r) {
    std::uint32_t count = r.U32();
    std::vector<T> values;
    if constexpr (kVariableSize<T>) {
        if (count > r.left() / 4) ThrowCorrupt("a multi-valued property too long");
        values.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t size = r.U32();
            values.push_back(GetElement<T>(r, size));
        }
    } else {
        if (count > r.left() / FixedSize<T>()) ThrowCorrupt("a multi-valued property too long");
        values.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            values.push_back(GetElement<T>(r, 0));
    }
    return values;
}

Value ReadValue(ULONG type, std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    Value value;
    switch (type) {
        case PT_SHORT:
            value = ReadSingle<std::int16_t>(r, bytes.size());
            break;
        case PT_LONG:
            value = ReadSingle<std::int32_t>(r, bytes.size());
            break;
        case PT_FLOAT:
            value = ReadSingle<float>(r, bytes.size());
            break;
        case PT_DOUBLE:
        case PT_APPTIME:
            value = ReadSingle<double>(r, bytes.size());
            break;
        case PT_BOOLEAN:
            value = ReadSingle<bool>(r, bytes.size());
            break;
        case PT_I8:
        case PT_CURRENCY:
            value = ReadSingle<std::int64_t>(r, bytes.size());
            break;
        case PT_SYSTIME:
            value = ReadSingle<FILETIME>(r, bytes.size());
            break;
        case PT_CLSID:
            value = ReadSingle<com::GUID>(r, bytes.size());
            break;
        case PT_STRING8:
            value = ReadSingle<std::string>(r, bytes.size());
            break;
        case PT_UNICODE:
            value = ReadSingle<std::u16string>(r, bytes.size());
            break;
        case PT_BINARY:
            value = ReadSingle<Binary>(r, bytes.size());
            break;
        case PT_MV_SHORT:
            value = ReadMulti<std::int16_t>(r);
            break;
        case PT_MV_LONG:
            value = ReadMulti<std::int32_t>(r);
            break;
        case PT_MV_FLOAT:
            value = ReadMulti<float>(r);
            break;
        case PT_MV_DOUBLE:
        case PT_MV_APPTIME:
            value = ReadMulti<double>(r);
            break;
        case PT_MV_I8:
        case PT_MV_CURRENCY:
            value = ReadMulti<std::int64_t>(r);
            break;
        case PT_MV_SYSTIME:
            value = ReadMulti<FILETIME>(r);
            break;
        case PT_MV_CLSID:
            value = ReadMulti<com::GUID>(r);
            break;
        case PT_MV_STRING8:
            value = ReadMulti<std::string>(r);
            break;
        case PT_MV_UNICODE:
            value = ReadMulti<std::u16string>(r);
            break;
        case PT_MV_BINARY:
            value = ReadMulti<Binary>(r);
            break;
        default:
            ThrowCorrupt("a property of unknown type");
    }
    if (!r.done()) ThrowCorrupt("a value with trailing bytes");
    return value;
}

Bytes EncodeValue(const PropValue& value) {
    Writer w;
    std::visit(ValueWriter{w}, value.value);
    return w.Take();
}

// --- property lists -------------------------------------------------------------------------

// Writes a property list; with `large` given, values above the inline limit go there and the
// list gets a marker instead.
void PutPropertyList(Writer& w, const PropertyBag& bag, PropertyBag* large) {
    w.U32(static_cast<std::uint32_t>(bag.size()));
    for (const auto& [id, value] : bag) {
        Bytes bytes = EncodeValue(value);
        w.U32(value.tag);
        if (large != nullptr && bytes.size() > kInlineValueLimit) {
            w.U32(kMarker);
            large->Set(value);
            continue;
        }
        w.U32(static_cast<std::uint32_t>(bytes.size()));
        w.Bytes(bytes.data(), bytes.size());
    }
}

struct ListEntry {
    PropTag tag;
    bool marker;
    std::span<const std::uint8_t> bytes;
};

// Walks the entries of a property list, checking the frame (not the values; the types only when
// asked: a lookup checks the type of the one value it decodes).
template <class Visit>
void WalkPropertyList(Reader& r, Visit&& visit, bool check_types = true) {
    std::uint32_t count = r.U32();
    if (count > r.left() / 8) ThrowCorrupt("a property list too long");
    for (std::uint32_t i = 0; i < count; ++i) {
        PropTag tag = r.U32();
        std::uint32_t size = r.U32();
        if (check_types && !IsStorableType(PROP_TYPE(tag))) {
            ThrowCorrupt("a property of unknown type");
        }
        if (size == kMarker) {
            if (!visit(ListEntry{tag, true, {}})) return;
        } else if (!visit(ListEntry{tag, false, r.Take(size)})) {
            return;
        }
    }
}

PropertyBag ReadPropertyList(Reader& r, bool allow_markers) {
    PropertyBag bag;
    WalkPropertyList(r, [&](const ListEntry& e) {
        if (e.marker) {
            if (!allow_markers) ThrowCorrupt("a misplaced value marker");
            return true;
        }
        if (bag.Find(e.tag) != nullptr) ThrowCorrupt("a property stored twice");
        bag.Set(PropValue{e.tag, ReadValue(PROP_TYPE(e.tag), e.bytes)});
        return true;
    });
    return bag;
}

// --- message bodies ------------------------------------------------------------------------

void PutMessageBody(Writer& w, const MessageData& m, bool with_props);

void PutRest(Writer& w, const MessageData& m) {
    w.U32(m.next_rowid);
    w.U32(static_cast<std::uint32_t>(m.recipients.size()));
    for (const auto& recipient : m.recipients) {
        w.U32(recipient.rowid);
        PutPropertyList(w, recipient.props, nullptr);
    }
    w.U32(m.next_attach_num);
    w.U32(static_cast<std::uint32_t>(m.attachments.size()));
    for (const auto& attachment : m.attachments) {
        w.U32(attachment.num);
        PutPropertyList(w, attachment.props, nullptr);
        w.U8(attachment.embedded ? 1 : 0);
        if (attachment.embedded) PutMessageBody(w, *attachment.embedded, true);
    }
}

void PutMessageBody(Writer& w, const MessageData& m, bool with_props) {
    if (with_props) PutPropertyList(w, m.props, nullptr);
    PutRest(w, m);
}

MessageData ReadMessageBody(Reader& r, int depth);

void ReadRest(Reader& r, MessageData& m, int depth) {
    m.next_rowid = r.U32();
    std::uint32_t recipients = r.U32();
    if (recipients > r.left() / 8) ThrowCorrupt("too many recipients");
    for (std::uint32_t i = 0; i < recipients; ++i) {
        RecipientData recipient;
        recipient.rowid = r.U32();
        recipient.props = ReadPropertyList(r, false);
        m.recipients.push_back(std::move(recipient));
    }
    m.next_attach_num = r.U32();
    std::uint32_t attachments = r.U32();
    if (attachments > r.left() / 9) ThrowCorrupt("too many attachments");
    for (std::uint32_t i = 0; i < attachments; ++i) {
        AttachmentData attachment;
        attachment.num = r.U32();
        attachment.props = ReadPropertyList(r, false);
        std::uint8_t embedded = r.U8();
        if (embedded > 1) ThrowCorrupt("a bad embedded-message flag");
        if (embedded == 1) {
            if (depth >= kMaxNesting) ThrowCorrupt("embedded messages nested too deep");
            attachment.embedded =
                std::make_shared<const MessageData>(ReadMessageBody(r, depth + 1));
        }
        m.attachments.push_back(std::move(attachment));
    }
}

MessageData ReadMessageBody(Reader& r, int depth) {
    MessageData m;
    m.props = ReadPropertyList(r, false);
    ReadRest(r, m, depth);
    return m;
}

}  // namespace

Bytes EncodePropertyList(const PropertyBag& bag) {
    Writer w;
    PutPropertyList(w, bag, nullptr);
    return w.Take();
}

PropertyBag DecodePropertyList(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    PropertyBag bag = ReadPropertyList(r, true);
    if (!r.done()) ThrowCorrupt("a property list with trailing bytes");
    return bag;
}

std::optional<PropValue> FindInPropertyList(std::span<const std::uint8_t> bytes, PropTag tag,
                                            bool& in_content) {
    in_content = false;
    Reader r(bytes);
    std::optional<PropValue> found;
    WalkPropertyList(
        r,
        [&](const ListEntry& e) {
            if (PROP_ID(e.tag) != PROP_ID(tag)) return true;
            if (!IsStorableType(PROP_TYPE(e.tag))) ThrowCorrupt("a property of unknown type");
            if (e.marker) {
                in_content = true;
            } else {
                found = PropValue{e.tag, ReadValue(PROP_TYPE(e.tag), e.bytes)};
            }
            return false;
        },
        false);
    return found;
}

PropTagArray TagsOfPropertyList(std::span<const std::uint8_t> bytes) {
    PropTagArray tags;
    Reader r(bytes);
    WalkPropertyList(r, [&](const ListEntry& e) {
        tags.push_back(e.tag);
        return true;
    });
    return tags;
}

SplitMessage EncodeMessage(const MessageData& message) {
    Writer props;
    PropertyBag large;
    PutPropertyList(props, message.props, &large);
    Writer content;
    content.U8(kContentVersion);
    PutPropertyList(content, large, nullptr);
    PutRest(content, message);
    return {props.Take(), content.Take()};
}

MessageData DecodeMessage(std::span<const std::uint8_t> props,
                          std::span<const std::uint8_t> content) {
    MessageData m;
    m.props = DecodePropertyList(props);
    Reader r(content);
    if (r.U8() != kContentVersion) ThrowCorrupt("a content record of unknown version");
    PropertyBag large = ReadPropertyList(r, false);
    for (const auto& [id, value] : large) {
        if (m.props.Find(value.tag) != nullptr) ThrowCorrupt("a property stored twice");
        m.props.Set(value);
    }
    ReadRest(r, m, 0);
    if (!r.done()) ThrowCorrupt("a content record with trailing bytes");
    return m;
}

PropertyBag DecodeLargeValues(std::span<const std::uint8_t> content) {
    Reader r(content);
    if (r.U8() != kContentVersion) ThrowCorrupt("a content record of unknown version");
    return ReadPropertyList(r, false);
}

Bytes EncodeMessageBody(const MessageData& message) {
    Writer w;
    PutMessageBody(w, message, true);
    return w.Take();
}

MessageData DecodeMessageBody(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    MessageData m = ReadMessageBody(r, 0);
    if (!r.done()) ThrowCorrupt("a message record with trailing bytes");
    return m;
}

}  // namespace mapi::pst
