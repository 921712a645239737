#include "platform/mapi/tnef/prop_list.h"

#include <bit>
#include <cstdio>
#include <map>

#include "platform/mapi/tnef/byte_cursor.h"

namespace mapi::tnef {
namespace {

constexpr std::uint32_t kNameIsId = 0;
constexpr std::uint32_t kNameIsString = 1;

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::size_t Padded(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

class ListDecoder {
public:
    explicit ListDecoder(std::span<const std::uint8_t> data) : in_(data) {}

    Result<std::vector<Property>> Decode(std::size_t* consumed) {
        std::uint32_t count = 0;
        if (!in_.U32(count)) return Fail("property list ends before its count");
        // A property takes at least eight bytes (tag and the smallest value).
        if (count > in_.remaining() / 8) {
            return Fail("property count " + std::to_string(count) + " exceeds the data");
        }
        std::vector<Property> props;
        props.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Property p;
            if (auto s = DecodeOne(p); !s) return s.error();
            props.push_back(std::move(p));
        }
        if (consumed) *consumed = in_.offset();
        return props;
    }

private:
    Error Fail(std::string what, Errc code = Errc::kBadProperty) const {
        return Error{code, what + " (offset " + std::to_string(in_.offset()) + ")"};
    }

    Status DecodeOne(Property& p) {
        if (!in_.U16(p.type) || !in_.U16(p.id)) return Fail("property list truncated in a tag");
        if (p.named()) {
            if (auto s = DecodeName(p); !s) return s;
        }
        return DecodeValue(p);
    }

    Status DecodeName(Property& p) {
        PropName name;
        std::span<const std::uint8_t> guid;
        std::uint32_t kind = 0;
        if (!in_.Span(16, guid) || !in_.U32(kind)) return Fail("named property truncated");
        std::copy(guid.begin(), guid.end(), name.guid.bytes.begin());
        if (kind == kNameIsId) {
            std::uint32_t id = 0;
            if (!in_.U32(id)) return Fail("named property truncated in its id");
            name.name = id;
        } else if (kind == kNameIsString) {
            std::uint32_t length = 0;
            std::span<const std::uint8_t> text;
            if (!in_.U32(length) || !in_.Span(length, text) || !in_.Skip(Padded(length) - length)) {
                return Fail("named property truncated in its name");
            }
            name.name = Utf16(text);
        } else {
            return Fail("named property of unknown kind " + std::to_string(kind));
        }
        p.name = std::move(name);
        return {};
    }

    // UTF-16LE without its terminating zero.
    static std::u16string Utf16(std::span<const std::uint8_t> bytes) {
        std::u16string s;
        s.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            s.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
        }
        while (!s.empty() && s.back() == u'\0')
            s.pop_back();
        return s;
    }

    static std::string String8(std::span<const std::uint8_t> bytes) {
        std::string s(bytes.begin(), bytes.end());
        while (!s.empty() && s.back() == '\0')
            s.pop_back();
        return s;
    }

    bool Fixed32(std::uint32_t& v) { return in_.U32(v); }

    // One counted variable-size value: size, bytes, padding.
    bool Counted(std::span<const std::uint8_t>& bytes) {
        std::uint32_t size = 0;
        if (!in_.U32(size) || !in_.Span(size, bytes)) return false;
        // Some writers leave the padding off the very last value.
        in_.Skip(std::min(Padded(size) - size, in_.remaining()));
        return true;
    }

    template <typename T, typename ReadOne>
    Status Values(Property& p, bool multi, std::size_t min_size, ReadOne read) {
        std::uint32_t count = 1;
        if (multi || IsVariable(p.type)) {
            if (!in_.U32(count))
                return Fail("property " + Hex(p.tag()) + " truncated in its count");
            if (count > in_.remaining() / min_size) {
                return Fail("property " + Hex(p.tag()) + " announces " + std::to_string(count) +
                            " values");
            }
        }
        std::vector<T> values;
        values.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            T v{};
            if (!read(v)) return Fail("property " + Hex(p.tag()) + " truncated in its value");
            values.push_back(std::move(v));
        }
        if (multi) {
            if constexpr (std::is_constructible_v<Value, std::vector<T>>)
                p.value = std::move(values);
        } else if (values.size() == 1) {
            p.value = std::move(values.front());
        } else {
            return Fail("single-valued property " + Hex(p.tag()) + " has " +
                        std::to_string(values.size()) + " values");
        }
        return {};
    }

    static bool IsVariable(std::uint16_t type) {
        switch (static_cast<PropType>(type & ~kMultiValued)) {
            case PropType::kString8:
            case PropType::kUnicode:
            case PropType::kBinary:
            case PropType::kObject:
            case PropType::kServerId:
            case PropType::kRestriction:
            case PropType::kRuleActions:
                return true;
            default:
                return false;
        }
    }

    Status DecodeValue(Property& p) {
        const bool multi = p.type & kMultiValued;
        switch (static_cast<PropType>(p.type & ~kMultiValued)) {
            case PropType::kNull:
            case PropType::kUnspecified:
                if (multi) break;
                // Null values occupy one padded word.
                if (!in_.Skip(4)) return Fail("property " + Hex(p.tag()) + " truncated");
                p.value = std::monostate{};
                return {};
            case PropType::kShort:
                return Values<std::int16_t>(p, multi, 4, [&](std::int16_t& v) {
                    std::uint32_t w;
                    if (!Fixed32(w)) return false;
                    v = static_cast<std::int16_t>(w & 0xFFFF);
                    return true;
                });
            case PropType::kBoolean:
                if (multi) break;
                return Values<bool>(p, false, 4, [&](bool& v) {
                    std::uint32_t w;
                    if (!Fixed32(w)) return false;
                    v = (w & 0xFFFF) != 0;
                    return true;
                });
            case PropType::kLong:
            case PropType::kError:
                return Values<std::int32_t>(p, multi, 4, [&](std::int32_t& v) {
                    std::uint32_t w;
                    if (!Fixed32(w)) return false;
                    v = static_cast<std::int32_t>(w);
                    return true;
                });
            case PropType::kFloat:
                return Values<float>(p, multi, 4, [&](float& v) {
                    std::uint32_t w;
                    if (!Fixed32(w)) return false;
                    v = std::bit_cast<float>(w);
                    return true;
                });
            case PropType::kDouble:
            case PropType::kAppTime:
                return Values<double>(p, multi, 8, [&](double& v) {
                    std::uint64_t w;
                    if (!in_.U64(w)) return false;
                    v = std::bit_cast<double>(w);
                    return true;
                });
            case PropType::kI8:
            case PropType::kCurrency:
            case PropType::kSysTime:
                return Values<std::int64_t>(p, multi, 8, [&](std::int64_t& v) {
                    std::uint64_t w;
                    if (!in_.U64(w)) return false;
                    v = static_cast<std::int64_t>(w);
                    return true;
                });
            case PropType::kClsid:
                return Values<Guid>(p, multi, 16, [&](Guid& v) {
                    std::span<const std::uint8_t> b;
                    if (!in_.Span(16, b)) return false;
                    std::copy(b.begin(), b.end(), v.bytes.begin());
                    return true;
                });
            case PropType::kString8:
                return Values<std::string>(p, multi, 4, [&](std::string& v) {
                    std::span<const std::uint8_t> b;
                    if (!Counted(b)) return false;
                    v = String8(b);
                    return true;
                });
            case PropType::kUnicode:
                return Values<std::u16string>(p, multi, 4, [&](std::u16string& v) {
                    std::span<const std::uint8_t> b;
                    if (!Counted(b)) return false;
                    v = Utf16(b);
                    return true;
                });
            case PropType::kBinary:
            case PropType::kServerId:
            case PropType::kRestriction:
            case PropType::kRuleActions:
                return Values<Bytes>(p, multi, 4, [&](Bytes& v) {
                    std::span<const std::uint8_t> b;
                    if (!Counted(b)) return false;
                    v.assign(b.begin(), b.end());
                    return true;
                });
            case PropType::kObject:
                if (multi) break;
                return Values<ObjectValue>(p, false, 4, [&](ObjectValue& v) {
                    std::span<const std::uint8_t> b;
                    if (!Counted(b) || b.size() < 16) return false;
                    std::copy(b.begin(), b.begin() + 16, v.iid.bytes.begin());
                    v.data.assign(b.begin() + 16, b.end());
                    return true;
                });
        }
        return Fail("property " + Hex(p.tag()) + " has unsupported type", Errc::kUnsupportedType);
    }

    ByteReader in_;
};

class ListEncoder {
public:
    explicit ListEncoder(Bytes& out) : w_(out) {}

    Status Encode(const std::vector<Property>& props) {
        w_.U32(static_cast<std::uint32_t>(props.size()));
        for (const Property& p : props) {
            if (auto s = EncodeOne(p); !s) return s;
        }
        return {};
    }

private:
    static Error Invalid(const Property& p, const std::string& what) {
        return Error{Errc::kInvalidMessage, "property " + Hex(p.tag()) + " " + what};
    }

    Status EncodeOne(const Property& p) {
        if (!ValueFitsType(p.type, p.value)) return Invalid(p, "holds a value of another type");
        if (p.named() && !p.name) return Invalid(p, "is named but has no name");
        std::uint16_t id = p.id;
        if (p.name) {
            // Ids of named properties are local to the stream: one per distinct name.
            auto [it, fresh] = named_ids_.try_emplace(Key(*p.name), next_named_id_);
            if (fresh) ++next_named_id_;
            id = it->second;
        }
        w_.U16(p.type);
        w_.U16(id);
        if (p.name) EncodeName(*p.name);
        EncodeValue(p);
        return {};
    }

    static std::string Key(const PropName& name) {
        std::string key(name.guid.bytes.begin(), name.guid.bytes.end());
        if (const auto* id = std::get_if<std::uint32_t>(&name.name)) {
            key += 'i' + std::to_string(*id);
        } else {
            key += 's';
            for (char16_t c : std::get<std::u16string>(name.name)) {
                key.push_back(static_cast<char>(c & 0xFF));
                key.push_back(static_cast<char>(c >> 8));
            }
        }
        return key;
    }

    void EncodeName(const PropName& name) {
        w_.Append(name.guid.bytes);
        if (const auto* id = std::get_if<std::uint32_t>(&name.name)) {
            w_.U32(kNameIsId);
            w_.U32(*id);
        } else {
            const auto& text = std::get<std::u16string>(name.name);
            const std::size_t length = (text.size() + 1) * 2;
            w_.U32(kNameIsString);
            w_.U32(static_cast<std::uint32_t>(length));
            Utf16(text);
            w_.PadFrom(length);
        }
    }

    void Utf16(const std::u16string& text) {
        for (char16_t c : text)
            w_.U16(static_cast<std::uint16_t>(c));
        w_.U16(0);
    }

    void Counted(std::span<const std::uint8_t> bytes) {
        w_.U32(static_cast<std::uint32_t>(bytes.size()));
        w_.Append(bytes);
        w_.PadFrom(bytes.size());
    }

    void One(const Value& v) {
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    w_.U32(0);
                } else if constexpr (std::is_same_v<T, std::int16_t>) {
                    w_.U32(static_cast<std::uint16_t>(x));
                } else if constexpr (std::is_same_v<T, bool>) {
                    w_.U32(x ? 1 : 0);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    w_.U32(static_cast<std::uint32_t>(x));
                } else if constexpr (std::is_same_v<T, float>) {
                    w_.U32(std::bit_cast<std::uint32_t>(x));
                } else if constexpr (std::is_same_v<T, double>) {
                    w_.U64(std::bit_cast<std::uint64_t>(x));
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    w_.U64(static_cast<std::uint64_t>(x));
                } else if constexpr (std::is_same_v<T, Guid>) {
                    w_.Append(x.bytes);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    w_.U32(static_cast<std::uint32_t>(x.size() + 1));
                    w_.Append({reinterpret_cast<const std::uint8_t*>(x.data()), x.size()});
                    w_.U8(0);
                    w_.PadFrom(x.size() + 1);
                } else if constexpr (std::is_same_v<T, std::u16string>) {
                    const std::size_t length = (x.size() + 1) * 2;
                    w_.U32(static_cast<std::uint32_t>(length));
                    Utf16(x);
                    w_.PadFrom(length);
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    Counted(x);
                } else if constexpr (std::is_same_v<T, ObjectValue>) {
                    w_.U32(static_cast<std::uint32_t>(16 + x.data.size()));
                    w_.Append(x.iid.bytes);
                    w_.Append(x.data);
                    w_.PadFrom(16 + x.data.size());
                } else {
                    // Multi-valued: the count, then each value as a single one.
                    w_.U32(static_cast<std::uint32_t>(x.size()));
                    for (const auto& item : x)
                        One(Value(item));
                }
            },
            v);
    }

    void EncodeValue(const Property& p) {
        // Single variable-size values carry a count of one in front.
        const bool counted = std::holds_alternative<std::string>(p.value) ||
                             std::holds_alternative<std::u16string>(p.value) ||
                             std::holds_alternative<Bytes>(p.value) ||
                             std::holds_alternative<ObjectValue>(p.value);
        if (counted) w_.U32(1);
        One(p.value);
    }

    ByteWriter w_;
    std::map<std::string, std::uint16_t> named_ids_;
    std::uint16_t next_named_id_ = 0x8000;
};

}  // namespace

Result<std::vector<Property>> DecodePropList(std::span<const std::uint8_t> data,
                                             std::size_t* consumed) {
    return ListDecoder(data).Decode(consumed);
}

Result<Bytes> EncodePropList(const std::vector<Property>& props) {
    Bytes out;
    ListEncoder encoder(out);
    if (auto s = encoder.Encode(props); !s) return s.error();
    return out;
}

}  // namespace mapi::tnef
