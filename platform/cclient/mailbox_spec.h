#pragma once

// Mailbox specifications: "{host[:port]/imap[/ssl][/novalidate-cert][/user="name"]}folder".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cclient/result.h"

namespace cclient {

struct MailboxSpec {
    std::string host;  // as written; an IPv6 address without its brackets
    uint16_t port = 143;
    bool ssl = false;
    bool novalidate_cert = false;
    std::string user;  // empty when not given
    std::string folder;

    bool operator==(const MailboxSpec&) const = default;
};

// Parses a specification. Options are case-insensitive; the service may be written imap, imap4,
// imap4rev1 or service=imap; the port defaults to 143, or 993 with /ssl. The user name may be
// quoted; a quoted name ends at the first double quote followed by "/" or "}", so it may hold
// any other character.
Result<MailboxSpec> ParseMailboxSpec(std::string_view text);

// "{host:port/imap[/ssl][/novalidate-cert][/user="name"]}" followed by `folder`.
std::string CanonicalMailbox(const MailboxSpec& spec, std::string_view folder);

// The server name a mailbox argument stands for: the folder of a specification that names the
// same server as `server` (host ignoring case, port, TLS and user), or a bare name as it is.
Result<std::string> ServerMailboxName(std::string_view argument, const MailboxSpec& server);

}  // namespace cclient
