#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/mapi/tnef/message.h"
#include "platform/mapi/tnef/tags.h"

namespace mapi::tnef::test {

inline constexpr Guid kPsetAppointment =
    Guid::Make(0x00062002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid kPsPublicStrings =
    Guid::Make(0x00020329, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});

inline Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return b;
}

inline Attachment FileAttachment(const std::string& name, Bytes data) {
    Attachment a;
    a.props = {
        MakeProperty(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
        MakeProperty(PR_ATTACH_FILENAME, name),
        MakeProperty(PR_ATTACH_LONG_FILENAME, name),
        MakeProperty(PR_DISPLAY_NAME, name),
        MakeProperty(PR_RENDERING_POSITION, std::int32_t{-1}),
        MakeProperty(0x370E001E, std::string("application/octet-stream")),  // PR_ATTACH_MIME_TAG
        MakeProperty(PR_ATTACH_DATA_BIN, std::move(data)),
    };
    return a;
}

// A message with a property of every type that is data (error values and nulls are not
// written), multi-valued ones, named properties of both kinds,
// a long binary value, attachments by value and an attachment holding a message that holds an
// attachment.
inline Message RichMessage(std::size_t attachment_size = 70000) {
    Message m;
    m.props = {
        MakeProperty(PR_MESSAGE_CLASS, std::string("IPM.Appointment")),
        MakeProperty(PR_SUBJECT, std::string("Planning \xE9t\xE9")),
        MakeProperty(0x0E1D001F, std::u16string(u"Planning \u00e9t\u00e9 \u20ac")),
        MakeProperty(PR_IMPORTANCE, std::int32_t{2}),
        MakeProperty(0x00260003, std::int32_t{-7}),
        MakeProperty(0x10800002, std::int16_t{-2}),  // PT_SHORT
        MakeProperty(0x10810004, 1.5f),
        MakeProperty(0x10820005, 3.25),
        MakeProperty(0x10830006, std::int64_t{1234567}),  // PT_CURRENCY
        MakeProperty(0x10840007, 40000.5),                // PT_APPTIME
        MakeProperty(0x0E1F000B, true),
        MakeProperty(0x10860014, std::int64_t{-9000000000}),
        MakeProperty(PR_CLIENT_SUBMIT_TIME, std::int64_t{127104156000000000}),
        MakeProperty(PR_LAST_MODIFICATION_TIME, std::int64_t{127104156123456789}),
        MakeProperty(0x10870048, kPsetAppointment),
        MakeProperty(PR_BODY, std::string("line one\r\n.line two\r\n")),
        MakeProperty(0x10940102, Pattern(100000, 3)),  // long binary
        MakeProperty(0x10891002, std::vector<std::int16_t>{1, -2, 3}),
        MakeProperty(0x108A1003, std::vector<std::int32_t>{7, 8}),
        MakeProperty(0x108B1004, std::vector<float>{0.5f}),
        MakeProperty(0x108C1005, std::vector<double>{1.0, -2.0}),
        MakeProperty(0x108D1014, std::vector<std::int64_t>{1, 2, 3}),
        MakeProperty(0x108E1040, std::vector<std::int64_t>{127104156000000000}),
        MakeProperty(0x108F101E, std::vector<std::string>{"a", "", "abc"}),
        MakeProperty(0x1090101F, std::vector<std::u16string>{u"x", u"\u00fc"}),
        MakeProperty(0x10911048, std::vector<Guid>{kPsetAppointment, kPsPublicStrings}),
        MakeProperty(0x10921102, std::vector<Bytes>{Bytes{1, 2, 3}, Bytes{}, Pattern(5, 1)}),
        MakeProperty(0x10930102, Bytes{}),
        MakeNamedProperty({kPsetAppointment, std::uint32_t{0x820D}}, 0x0040,
                          std::int64_t{127104156000000000}),
        MakeNamedProperty({kPsetAppointment, std::uint32_t{0x8223}}, 0x000B, false),
        MakeNamedProperty({kPsPublicStrings, std::u16string(u"Keywords")}, 0x101F,
                          std::vector<std::u16string>{u"red", u"blue"}),
        MakeNamedProperty({kPsPublicStrings, std::u16string(u"x-odd")}, 0x001E, std::string("v")),
    };

    Message inner;
    inner.props = {MakeProperty(PR_MESSAGE_CLASS, std::string("IPM.Note")),
                   MakeProperty(PR_SUBJECT, std::string("inner"))};
    inner.attachments.push_back(FileAttachment("deep.txt", Pattern(33, 9)));
    Attachment holder;
    holder.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG),
                    MakeProperty(PR_DISPLAY_NAME, std::string("inner")),
                    MakeProperty(PR_RENDERING_POSITION, std::int32_t{-1})};
    holder.embedded = std::move(inner);

    m.attachments.push_back(FileAttachment("report.pdf", Pattern(attachment_size, 1)));
    m.attachments.push_back(FileAttachment("empty.bin", Bytes{}));
    m.attachments.push_back(std::move(holder));
    return m;
}

// The same message with every property list in tag order, for comparing what a stream carries
// regardless of where in it each property travelled.
inline Message Canonical(Message m) {
    auto sort = [](std::vector<Property>& props) {
        // Ids of named properties are local to a stream; their names identify them.
        for (Property& p : props) {
            if (p.name) p.id = 0x8000;
        }
        std::stable_sort(props.begin(), props.end(),
                         [](const Property& a, const Property& b) { return a.tag() < b.tag(); });
    };
    sort(m.props);
    for (Attachment& a : m.attachments) {
        sort(a.props);
        if (a.embedded) a.embedded = Canonical(std::move(*a.embedded));
    }
    return m;
}

}  // namespace mapi::tnef::test
