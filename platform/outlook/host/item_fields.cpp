/*
 * Writes and reads a message's fields by short names such as "subject", "importance" or "due". The
 * kFields table maps each name to a value kind and to either a fixed property tag or a named
 * property. When writing, Resolve asks the store for a named property's tag and creates the name
 * if needed; when reading, Known only looks it up. ApplyItemFields handles recipients,
 * attachments, start, end and recurrence itself, sends every other name through the table, and
 * stops at the first failure. ReadItemFields turns table fields, start, end, recurrence and
 * recipients back into text in the forms ApplyItemFields accepts, with times in UTC.
 */
#include "platform/outlook/host/item_fields.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"

namespace outlook {
namespace {

using mapi::PropTag;

// Kind decides both how ApplyItemFields parses a value's text and how ReadItemFields writes it
// back.
enum class Kind { String, Long, Bool, Time };

struct NamedTag {
    const com::GUID* set = nullptr;  // null: `tag` is a fixed tag
    std::int32_t id = 0;
};

// tag doubles as the property type when named.set is set, since a named property's id is known
// only after Resolve or Known.
struct FieldSpec {
    std::string_view name;
    Kind kind;
    PropTag tag;  // fixed tag, or the type for a named one
    NamedTag named;
    // Words accepted for a Long field, by value.
    std::initializer_list<std::string_view> words;
};

constexpr PropTag PR_START_DATE = mapi::PROP_TAG(mapi::PT_SYSTIME, 0x0060);
constexpr PropTag PR_END_DATE = mapi::PROP_TAG(mapi::PT_SYSTIME, 0x0061);
constexpr PropTag PR_GIVEN_NAME = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A06);
constexpr PropTag PR_SURNAME = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A11);
constexpr PropTag PR_COMPANY_NAME = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A16);

// A Long field's words map to values by position, so importance "high" is stored as 2. A repeated
// name would resolve to its last entry when writing. start, end and recurrence are not listed here
// because each needs two properties and is handled apart.
const FieldSpec kFields[] = {
    {"subject", Kind::String, mapi::PR_SUBJECT, {}, {}},
    {"body", Kind::String, mapi::PR_BODY, {}, {}},
    {"class", Kind::String, mapi::PR_MESSAGE_CLASS, {}, {}},
    {"sensitivity",
     Kind::Long,
     mapi::PR_SENSITIVITY,
     {},
     {"normal", "personal", "private", "confidential"}},
    {"importance", Kind::Long, mapi::PR_IMPORTANCE, {}, {"low", "normal", "high"}},
    {"busy",
     Kind::Long,
     mapi::PT_LONG,
     {&mapi::PSETID_Appointment, 0x8205},
     {"free", "tentative", "busy", "oof"}},
    {"location", Kind::String, mapi::PT_STRING8, {&mapi::PSETID_Appointment, 0x8208}, {}},
    {"due", Kind::Time, mapi::PT_SYSTIME, {&mapi::PSETID_Task, 0x8105}, {}},
    {"status", Kind::Long, mapi::PT_LONG, {&mapi::PSETID_Task, 0x8101}, {}},
    {"complete", Kind::Bool, mapi::PT_BOOLEAN, {&mapi::PSETID_Task, 0x811C}, {}},
    {"name", Kind::String, mapi::PR_DISPLAY_NAME, {}, {}},
    {"given", Kind::String, PR_GIVEN_NAME, {}, {}},
    {"surname", Kind::String, PR_SURNAME, {}, {}},
    {"company", Kind::String, PR_COMPANY_NAME, {}, {}},
    {"email", Kind::String, mapi::PT_STRING8, {&mapi::PSETID_Address, 0x8083}, {}},
    {"color", Kind::Long, mapi::PT_LONG, {&mapi::PSETID_Note, 0x8B00}, {}},
};

// The named start and end are written alongside the fixed PR_START_DATE and PR_END_DATE;
// recurrence takes a flag and a pattern text.
constexpr NamedTag kStartWhole{&mapi::PSETID_Appointment, 0x820D};
constexpr NamedTag kEndWhole{&mapi::PSETID_Appointment, 0x820E};
constexpr NamedTag kRecurring{&mapi::PSETID_Appointment, 0x8223};
constexpr NamedTag kRecurrencePattern{&mapi::PSETID_Appointment, 0x8232};

// Every failure reaches callers as MAPI_E_INVALID_PARAMETER, whatever the store returned. The
// store's code survives only in the text, and only when `error` is non-null.
HRESULT Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return com::MAPI_E_INVALID_PARAMETER;
}

HRESULT Resolve(mapi::IMessage* message, NamedTag named, ULONG type, PropTag& tag) {
    std::vector<PropTag> tags;
    // MAPI_CREATE makes the store add the name when it has none, so writing a field registers its
    // name. The type the store reports is then replaced by `type`.
    HRESULT hr =
        message->GetIDsFromNames({mapi::NamedId(*named.set, named.id)}, mapi::MAPI_CREATE, tags);
    if (com::Failed(hr)) return hr;
    // A single PT_ERROR entry means the store could not map the name; it becomes E_FAIL.
    if (tags.size() != 1 || mapi::PROP_TYPE(tags[0]) == mapi::PT_ERROR) return com::E_FAIL;
    tag = mapi::CHANGE_PROP_TYPE(tags[0], type);
    return com::S_OK;
}

HRESULT SetOne(mapi::IMessage* message, mapi::PropValue value, std::string* error,
               std::string_view field) {
    HRESULT hr = mapi::HrSetOneProp(message, value);
    if (com::Failed(hr)) {
        return Fail(error, "cannot set " + std::string(field) + ": " + com::HResultName(hr));
    }
    return com::S_OK;
}

std::optional<std::int32_t> ParseLong(std::string_view text,
                                      std::initializer_list<std::string_view> words) {
    // Words are tried first, case-sensitively, and give their position: with importance's words,
    // "high" gives 2. Otherwise the whole text must be a decimal integer, so "7" gives 7 while
    // "High" or " 7" gives nullopt.
    std::int32_t index = 0;
    for (auto word : words) {
        if (word == text) return index;
        ++index;
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    if (text == "true" || text == "yes" || text == "1") return true;
    if (text == "false" || text == "no" || text == "0") return false;
    return std::nullopt;
}

HRESULT SetRecipients(mapi::IMessage* message, ULONG type, std::string_view list,
                      std::string* error) {
    // Keep the recipients of the other kinds; replace those of this kind.
    com::Ptr<mapi::IMAPITable> table;
    HRESULT hr = message->GetRecipientTable(0, table);
    if (com::Failed(hr)) return Fail(error, "cannot read recipients: " + com::HResultName(hr));
    mapi::PropTagArray columns{mapi::PR_ROWID, mapi::PR_RECIPIENT_TYPE};
    mapi::RowSet rows;
    hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return Fail(error, "cannot read recipients: " + com::HResultName(hr));
    mapi::RowSet remove;
    // Only rows of this type are collected for removal, each carrying the PR_ROWID that
    // MODRECIP_REMOVE identifies rows by; recipients of other types stay.
    for (auto& row : rows) {
        const auto* kind = mapi::FindProp(row, mapi::PR_RECIPIENT_TYPE);
        if (kind && static_cast<ULONG>(*kind->As<std::int32_t>()) == type) remove.push_back(row);
    }
    // The old recipients of this type are removed before the new list is checked. An empty list
    // therefore just clears them, and an address without '@' ends with none of this type.
    if (!remove.empty()) {
        hr = message->ModifyRecipients(mapi::MODRECIP_REMOVE, remove);
        if (com::Failed(hr))
            return Fail(error, "cannot change recipients: " + com::HResultName(hr));
    }
    mapi::RowSet add;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view address = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!address.empty() && address.front() == ' ')
            address.remove_prefix(1);
        while (!address.empty() && address.back() == ' ')
            address.remove_suffix(1);
        if (address.empty()) continue;
        if (address.find('@') == std::string_view::npos) {
            return Fail(error, "not an e-mail address: \"" + std::string(address) + "\"");
        }
        add.push_back({mapi::String8Prop(mapi::PR_DISPLAY_NAME, std::string(address)),
                       mapi::String8Prop(mapi::PR_EMAIL_ADDRESS, std::string(address)),
                       mapi::String8Prop(mapi::PR_ADDRTYPE, "SMTP"),
                       mapi::LongProp(mapi::PR_RECIPIENT_TYPE, static_cast<std::int32_t>(type))});
    }
    if (add.empty()) return com::S_OK;
    hr = message->ModifyRecipients(mapi::MODRECIP_ADD, add);
    if (com::Failed(hr)) return Fail(error, "cannot add recipients: " + com::HResultName(hr));
    return com::S_OK;
}

HRESULT AddAttachment(mapi::IMessage* message, const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot read attachment file \"" + path + "\"");
    // The whole file is read into memory as one binary value.
    mapi::Binary bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(error, "cannot read attachment file \"" + path + "\"");
    // Both file name properties get the path's last component, so "dir/report.pdf" is attached as
    // "report.pdf".
    std::string name = std::filesystem::path(path).filename().string();
    ULONG number = 0;
    com::Ptr<mapi::IAttach> attach;
    HRESULT hr = message->CreateAttach(nullptr, 0, number, attach);
    if (com::Succeeded(hr)) {
        hr = attach->SetProps({mapi::LongProp(mapi::PR_ATTACH_METHOD, mapi::ATTACH_BY_VALUE),
                               mapi::String8Prop(mapi::PR_ATTACH_FILENAME, name),
                               mapi::String8Prop(mapi::PR_ATTACH_LONG_FILENAME, name),
                               mapi::BinaryProp(mapi::PR_ATTACH_DATA_BIN, std::move(bytes))},
                              nullptr);
    }
    // The attachment's own changes are saved here. A failure at create, set or save is reported as
    // one message naming the path.
    if (com::Succeeded(hr)) hr = attach->SaveChanges(0);
    if (com::Failed(hr))
        return Fail(error, "cannot attach \"" + path + "\": " + com::HResultName(hr));
    return com::S_OK;
}

HRESULT SetTime(mapi::IMessage* message, std::string_view field, std::string_view text,
                PropTag fixed, NamedTag named, std::string* error) {
    auto time = ParseUtcTime(text);
    if (!time)
        return Fail(error, std::string(field) + ": not a time \"" + std::string(text) + "\"");
    PropTag tag = 0;
    HRESULT hr = Resolve(message, named, mapi::PT_SYSTIME, tag);
    if (com::Failed(hr)) return Fail(error, "cannot name " + std::string(field));
    // The named property is written first, then the fixed one; if the second write fails, the
    // first stays set.
    hr = SetOne(message, mapi::TimeProp(tag, *time), error, field);
    if (com::Failed(hr)) return hr;
    return SetOne(message, mapi::TimeProp(fixed, *time), error, field);
}

}  // namespace

std::optional<std::string> MessageClassOfKind(std::string_view kind) {
    // Kinds are matched case-sensitively; any other text, "Contact" included, gives nullopt.
    if (kind == "contact") return "IPM.Contact";
    if (kind == "appointment") return "IPM.Appointment";
    if (kind == "task") return "IPM.Task";
    if (kind == "note") return "IPM.StickyNote";
    if (kind == "mail") return "IPM.Note";
    return std::nullopt;
}

std::optional<mapi::FILETIME> ParseUtcTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Each part must fill exactly its width with digits, so a one-digit month or hour fails.
    auto number = [&text](std::size_t at, std::size_t length, int& out) {
        if (at + length > text.size()) return false;
        auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + length, out);
        return ec == std::errc() && end == text.data() + at + length;
    };
    // Two forms are accepted: 16 characters, "YYYY-MM-DD HH:MM", or 19 with ":SS". The separator
    // may be a space or 'T', and the size check comes first so every index read is in range.
    bool ok = (text.size() == 16 || text.size() == 19) && number(0, 4, year) && text[4] == '-' &&
              number(5, 2, month) && text[7] == '-' && number(8, 2, day) &&
              (text[10] == ' ' || text[10] == 'T') && number(11, 2, hour) && text[13] == ':' &&
              number(14, 2, minute) &&
              (text.size() == 16 || (text[16] == ':' && number(17, 2, second)));
    if (!ok || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year(year),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    // date.ok() rejects days the month lacks, such as a 30th of February. Years before 1601 cannot
    // be expressed in FILETIME ticks, which count from 1601.
    if (!date.ok() || year < 1601) return std::nullopt;
    auto seconds = std::chrono::sys_days(date).time_since_epoch() / std::chrono::seconds(1) +
                   hour * 3600LL + minute * 60LL + second;
    constexpr long long kEpochDifference = 11644473600LL;  // 1601-01-01 to 1970-01-01
    // Seconds since 1970 plus the epoch difference give seconds since 1601, times 10,000,000
    // hundred-nanosecond ticks: 1970-01-01 00:00 gives 11644473600 seconds, or 116444736000000000
    // ticks.
    return mapi::FILETIME::FromTicks(static_cast<std::uint64_t>(seconds + kEpochDifference) *
                                     10000000ULL);
}

HRESULT ApplyItemFields(mapi::IMessage* message, const ItemFields& fields, std::string* error) {
    if (message == nullptr) return com::E_POINTER;
    // Fields are applied in the container's order. The first failure returns at once, leaving the
    // fields already written in place.
    for (const auto& [name, value] : fields) {
        HRESULT hr = com::S_OK;
        if (name == "to" || name == "cc" || name == "bcc") {
            ULONG type = name == "to"   ? mapi::MAPI_TO
                         : name == "cc" ? mapi::MAPI_CC
                                        : mapi::MAPI_BCC;
            hr = SetRecipients(message, type, value, error);
        } else if (name == "attach") {
            hr = AddAttachment(message, value, error);
        } else if (name == "start") {
            hr = SetTime(message, name, value, PR_START_DATE, kStartWhole, error);
        } else if (name == "end") {
            hr = SetTime(message, name, value, PR_END_DATE, kEndWhole, error);
        } else if (name == "recurrence") {
            PropTag recurring = 0;
            PropTag pattern = 0;
            // Both names are created if missing before either value is set.
            if (com::Failed(Resolve(message, kRecurring, mapi::PT_BOOLEAN, recurring)) ||
                com::Failed(Resolve(message, kRecurrencePattern, mapi::PT_STRING8, pattern))) {
                return Fail(error, "cannot name recurrence");
            }
            // "none" or an empty value clears the flag and stores an empty pattern; any other text
            // is stored as the pattern as it stands.
            bool none = value == "none" || value.empty();
            hr = SetOne(message, mapi::BoolProp(recurring, !none), error, name);
            if (com::Succeeded(hr)) {
                hr = SetOne(message, mapi::String8Prop(pattern, none ? "" : value), error, name);
            }
        } else {
            const FieldSpec* spec = nullptr;
            // Linear search over kFields; an unknown name fails before anything for it is written.
            for (const auto& candidate : kFields) {
                if (candidate.name == name) spec = &candidate;
            }
            if (spec == nullptr) return Fail(error, "unknown field \"" + name + "\"");
            PropTag tag = spec->tag;
            // For a named field, spec->tag holds the type, which Resolve puts on the tag the store
            // assigns.
            if (spec->named.set != nullptr &&
                com::Failed(Resolve(message, spec->named, spec->tag, tag))) {
                return Fail(error, "cannot name " + name);
            }
            switch (spec->kind) {
                case Kind::String:
                    hr = SetOne(message, mapi::String8Prop(tag, value), error, name);
                    break;
                case Kind::Long: {
                    // A Long value may be one of the field's words or a number: sensitivity
                    // "private" gives 2, and status "3" gives 3.
                    auto number = ParseLong(value, spec->words);
                    if (!number) return Fail(error, name + ": not a number \"" + value + "\"");
                    hr = SetOne(message, mapi::LongProp(tag, *number), error, name);
                    break;
                }
                case Kind::Bool: {
                    auto flag = ParseBool(value);
                    if (!flag) return Fail(error, name + ": not true or false \"" + value + "\"");
                    hr = SetOne(message, mapi::BoolProp(tag, *flag), error, name);
                    break;
                }
                case Kind::Time: {
                    auto time = ParseUtcTime(value);
                    if (!time) return Fail(error, name + ": not a time \"" + value + "\"");
                    hr = SetOne(message, mapi::TimeProp(tag, *time), error, name);
                    break;
                }
            }
        }
        if (com::Failed(hr)) return hr;
    }
    return com::S_OK;
}

namespace {

// The tag of a named property when the store knows the name already; reading never adds a name.
std::optional<PropTag> Known(mapi::IMessage* message, NamedTag named, ULONG type) {
    // Flags 0 instead of MAPI_CREATE, so an unknown name gives nullopt and the store is left
    // unchanged.
    std::vector<PropTag> tags;
    if (com::Failed(message->GetIDsFromNames({mapi::NamedId(*named.set, named.id)}, 0, tags)) ||
        tags.size() != 1 || mapi::PROP_TYPE(tags[0]) == mapi::PT_ERROR)
        return std::nullopt;
    return mapi::CHANGE_PROP_TYPE(tags[0], type);
}

const mapi::PropValue* Value(const std::vector<mapi::PropValue>& values, PropTag tag) {
    for (const auto& value : values) {
        // Values are matched by full tag, so a returned value of another type than requested
        // counts as absent.
        if (value.tag == tag) return &value;
    }
    return nullptr;
}

std::string Recipients(mapi::IMessage* message, ULONG type) {
    com::Ptr<mapi::IMAPITable> table;
    // A failing table or query gives an empty list, which ReadItemFields treats as no recipients.
    if (com::Failed(message->GetRecipientTable(0, table))) return {};
    mapi::PropTagArray columns{mapi::PR_EMAIL_ADDRESS, mapi::PR_RECIPIENT_TYPE};
    mapi::RowSet rows;
    if (com::Failed(mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows)))
        return {};
    std::string list;
    for (const auto& row : rows) {
        const auto* kind = mapi::FindProp(row, mapi::PR_RECIPIENT_TYPE);
        const auto* address = mapi::FindProp(row, mapi::PR_EMAIL_ADDRESS);
        // Only rows of the requested type that have an address count. Addresses are joined with ",
        // ", the form SetRecipients splits again.
        if (!kind || !address || static_cast<ULONG>(*kind->As<std::int32_t>()) != type) continue;
        if (!list.empty()) list += ", ";
        list += *address->As<std::string>();
    }
    return list;
}

}  // namespace

std::string FormatUtcTime(mapi::FILETIME time) {
    constexpr long long kEpochDifference = 11644473600LL;
    // Dividing by 10,000,000 gives whole seconds since 1601, and subtracting the epoch difference
    // gives seconds since 1970. floor rounds toward earlier days, so times before 1970 still get a
    // day and a non-negative time within it.
    const auto seconds = static_cast<long long>(time.Ticks() / 10000000ULL) - kEpochDifference;
    const auto days = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    const std::chrono::year_month_day date(days);
    const long long inDay = seconds - days.time_since_epoch() / std::chrono::seconds(1);
    char text[64];  // room for any values the types allow, not just real dates
    // Seconds are dropped: 5400 seconds into a day prints as "01:30", in the 16-character form
    // ParseUtcTime accepts.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  inDay / 3600, inDay / 60 % 60);
    return text;
}

HRESULT ReadItemFields(mapi::IMessage* message, ItemFields& fields) {
    fields.clear();
    if (message == nullptr) return com::E_POINTER;
    struct Wanted {
        std::string_view name;
        const FieldSpec* spec;
        PropTag tag;
    };
    // Table fields with a fixed tag are always requested; named ones only when the store already
    // knows their name, so reading adds no names.
    std::vector<Wanted> wanted;
    for (const auto& spec : kFields) {
        PropTag tag = spec.tag;
        if (spec.named.set != nullptr) {
            auto known = Known(message, spec.named, spec.tag);
            if (!known) continue;
            tag = *known;
        }
        wanted.push_back({spec.name, &spec, tag});
    }
    // These are static so the pointers stored in `wanted` stay valid. Start and end are read from
    // the fixed tags only, not the named ones SetTime also writes.
    static const FieldSpec kStart{"start", Kind::Time, PR_START_DATE, {}, {}};
    static const FieldSpec kEnd{"end", Kind::Time, PR_END_DATE, {}, {}};
    wanted.push_back({"start", &kStart, PR_START_DATE});
    wanted.push_back({"end", &kEnd, PR_END_DATE});
    // Recurrence is read in its own GetProps call and reported only when the flag is present and
    // true and the pattern is a string.
    if (auto recurring = Known(message, kRecurring, mapi::PT_BOOLEAN)) {
        if (auto pattern = Known(message, kRecurrencePattern, mapi::PT_STRING8)) {
            std::vector<mapi::PropValue> values;
            mapi::PropTagArray tags{*recurring, *pattern};
            if (com::Succeeded(message->GetProps(&tags, 0, values))) {
                const auto* on = Value(values, *recurring);
                const auto* text = Value(values, *pattern);
                if (on && on->As<bool>() && *on->As<bool>() && text && text->As<std::string>())
                    fields["recurrence"] = *text->As<std::string>();
            }
        }
    }
    mapi::PropTagArray tags;
    for (const auto& want : wanted)
        tags.push_back(want.tag);
    std::vector<mapi::PropValue> values;
    // All wanted properties are read in one call; a wanted tag with no matching value is left out
    // of `fields`.
    HRESULT hr = message->GetProps(&tags, 0, values);
    if (com::Failed(hr)) return hr;
    for (const auto& want : wanted) {
        const auto* value = Value(values, want.tag);
        if (!value) continue;
        switch (want.spec->kind) {
            case Kind::String:
                if (const auto* text = value->As<std::string>())
                    fields[std::string(want.name)] = *text;
                break;
            case Kind::Long:
                if (const auto* number = value->As<std::int32_t>()) {
                    // A value inside the word list prints as its word, so importance 2 prints as
                    // "high". Negative or larger values, and every value of a field without words,
                    // print as digits.
                    const auto index = static_cast<std::size_t>(*number);
                    fields[std::string(want.name)] =
                        *number >= 0 && index < want.spec->words.size()
                            ? std::string(want.spec->words.begin()[index])
                            : std::to_string(*number);
                }
                break;
            case Kind::Bool:
                if (const auto* flag = value->As<bool>())
                    fields[std::string(want.name)] = *flag ? "true" : "false";
                break;
            case Kind::Time:
                if (const auto* time = value->As<mapi::FILETIME>())
                    fields[std::string(want.name)] = FormatUtcTime(*time);
                break;
        }
    }
    for (auto [name, type] : {std::pair<const char*, ULONG>{"to", mapi::MAPI_TO},
                              {"cc", mapi::MAPI_CC},
                              {"bcc", mapi::MAPI_BCC}}) {
        auto list = Recipients(message, type);
        if (!list.empty()) fields[name] = std::move(list);
    }
    return com::S_OK;
}

}  // namespace outlook
