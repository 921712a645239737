#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mime/email_address.h"

// How the writer turns 8-bit header text into header lines. Input text is Windows-1252.
namespace mime {

// The text with every CR, LF and NUL replaced by a blank, so that a value can never start a new
// header line or end the header block, and the five bytes Windows-1252 leaves undefined replaced
// by "?" (no character set can carry them).
std::string SanitizeHeaderText(std::string_view text);

// An unstructured value (a subject, a free-text header): words that hold 8-bit or control
// characters, or that would read as an encoded word, become RFC 2047 encoded words (Q encoding,
// "ISO-8859-1", or "windows-1252" when a character of 0x80..0x9F occurs); everything else is kept.
std::string EncodeUnstructured(std::string_view text);

// One mailbox as `name <address>`, or the bare address when there is no name; the name is quoted
// or encoded as needed. Empty when both name and address are empty.
std::string FormatMailbox(const EmailAddress& mailbox);

// The formatted mailboxes of the list; entries without name and address are left out.
std::vector<std::string> FormatAddressList(const EmailAddressList& list);

// "Name: value", folded before blanks so that lines stay within 78 characters where the value
// allows; continuation lines start with the blank they were folded at. No line end at the end.
std::string FoldHeader(std::string_view name, std::string_view value);

// "Name: mailbox, mailbox, ...", folded between mailboxes where possible and inside a mailbox
// only when it does not fit on a line of its own. Empty when there are no mailboxes.
std::string FoldAddressHeader(std::string_view name, const std::vector<std::string>& mailboxes);

// A parameter `name="value"`, or, for a value with 8-bit or control characters, the RFC 2231 form
// `name*=charset''percent-encoded`.
std::string FormatParameter(std::string_view name, std::string_view value);

}  // namespace mime
