#include "platform/cclient/mailbox_spec.h"

#include "platform/cclient/imap_value.h"

namespace cclient {
namespace {

Error Invalid(std::string_view why, std::string_view text) {
    return Error{"Invalid mailbox specification (" + std::string(why) + "): " + std::string(text)};
}

bool ValidHost(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '{' || c == '}' || c == '/' || c == '"') return false;
    }
    return true;
}

}  // namespace

Result<MailboxSpec> ParseMailboxSpec(std::string_view text) {
    if (text.empty() || text.front() != '{') return Invalid("no \"{\"", text);
    MailboxSpec spec;
    size_t pos = 1;

    // Host: a bracketed IPv6 address or a name up to ":", "/" or "}".
    if (pos < text.size() && text[pos] == '[') {
        const size_t close = text.find(']', pos);
        if (close == std::string_view::npos) return Invalid("unclosed \"[\"", text);
        spec.host = std::string(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    } else {
        const size_t end = text.find_first_of(":/}", pos);
        if (end == std::string_view::npos) return Invalid("no \"}\"", text);
        spec.host = std::string(text.substr(pos, end - pos));
        pos = end;
    }
    if (!ValidHost(spec.host)) return Invalid("bad host", text);

    bool port_given = false;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        unsigned long port = 0;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6) {
            port = port * 10 + static_cast<unsigned long>(text[pos] - '0');
            ++pos;
        }
        if (pos == start || port == 0 || port > 65535) return Invalid("bad port", text);
        spec.port = static_cast<uint16_t>(port);
        port_given = true;
    }

    bool closed = false;
    while (pos < text.size()) {
        if (text[pos] == '}') {
            ++pos;
            closed = true;
            break;
        }
        if (text[pos] != '/') return Invalid("expected \"/\" or \"}\"", text);
        ++pos;
        const size_t end = text.find_first_of("=/}", pos);
        if (end == std::string_view::npos) return Invalid("no \"}\"", text);
        const std::string_view name = text.substr(pos, end - pos);
        pos = end;
        std::string value;
        const bool has_value = text[pos] == '=';
        if (has_value) {
            ++pos;
            if (pos < text.size() && text[pos] == '"') {
                // Quoted: up to the first quote that ends the option.
                size_t close = pos + 1;
                for (;; ++close) {
                    close = text.find('"', close);
                    if (close == std::string_view::npos) return Invalid("unclosed quote", text);
                    if (close + 1 < text.size() &&
                        (text[close + 1] == '/' || text[close + 1] == '}')) {
                        break;
                    }
                }
                value = std::string(text.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            } else {
                const size_t value_end = text.find_first_of("/}", pos);
                if (value_end == std::string_view::npos) return Invalid("no \"}\"", text);
                value = std::string(text.substr(pos, value_end - pos));
                pos = value_end;
            }
        }

        if (!has_value && (EqualsIgnoreCase(name, "imap") || EqualsIgnoreCase(name, "imap4") ||
                           EqualsIgnoreCase(name, "imap4rev1"))) {
        } else if (has_value && EqualsIgnoreCase(name, "service")) {
            if (!EqualsIgnoreCase(value, "imap")) return Invalid("unsupported service", text);
        } else if (!has_value && EqualsIgnoreCase(name, "ssl")) {
            spec.ssl = true;
        } else if (!has_value && EqualsIgnoreCase(name, "novalidate-cert")) {
            spec.novalidate_cert = true;
        } else if (!has_value && EqualsIgnoreCase(name, "validate-cert")) {
            spec.novalidate_cert = false;
        } else if (has_value && EqualsIgnoreCase(name, "user")) {
            if (value.empty()) return Invalid("empty user", text);
            for (char c : value) {
                if (c == '\0' || c == '\r' || c == '\n') return Invalid("bad user", text);
            }
            spec.user = std::move(value);
        } else {
            return Invalid("unknown option /" + std::string(name), text);
        }
    }
    if (!closed) return Invalid("no \"}\"", text);
    if (!port_given && spec.ssl) spec.port = 993;
    spec.folder = std::string(text.substr(pos));
    return spec;
}

std::string CanonicalMailbox(const MailboxSpec& spec, std::string_view folder) {
    std::string out = "{";
    const bool ipv6 = spec.host.find(':') != std::string::npos;
    out += ipv6 ? "[" + spec.host + "]" : spec.host;
    out += ":" + std::to_string(spec.port) + "/imap";
    if (spec.ssl) out += "/ssl";
    if (spec.novalidate_cert) out += "/novalidate-cert";
    if (!spec.user.empty()) out += "/user=\"" + spec.user + "\"";
    out += "}";
    out += folder;
    return out;
}

Result<std::string> ServerMailboxName(std::string_view argument, const MailboxSpec& server) {
    if (argument.empty() || argument.front() != '{') return std::string(argument);
    auto parsed = ParseMailboxSpec(argument);
    if (!parsed) return std::move(parsed).TakeError();
    const MailboxSpec& other = parsed.value();
    if (!EqualsIgnoreCase(other.host, server.host) || other.port != server.port ||
        other.ssl != server.ssl || (!other.user.empty() && other.user != server.user)) {
        return Error{"Mailbox " + std::string(argument) + " is not on this stream's server"};
    }
    return other.folder;
}

}  // namespace cclient
