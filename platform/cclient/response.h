#pragma once

// One whole server response: a tagged completion, an untagged status or data response, or a
// command continuation request. Produced by the tokenizer, compared whole in tests.

#include <string>
#include <vector>

#include "platform/cclient/imap_value.h"

namespace cclient {

enum class ResponseStatus { None, Ok, No, Bad, Bye, Preauth };

struct Response {
    enum class Kind { Untagged, Tagged, Continuation };

    Kind kind = Kind::Untagged;
    std::string tag;                               // tagged responses only
    ResponseStatus status = ResponseStatus::None;  // tagged, and untagged OK/NO/BAD/BYE/PREAUTH
    std::vector<Value> code;                       // "[APPENDUID 7 42]" -> APPENDUID 7 42
    std::string text;                              // free text of status and continuation responses
    std::vector<Value> data;                       // untagged data: everything after "*"

    bool operator==(const Response&) const = default;

    bool IsStatus() const { return status != ResponseStatus::None; }
    // The response code's name ("APPENDUID"), empty when there is none.
    std::string CodeName() const;
};

// "OK", "NO", ...; empty for None.
const char* StatusName(ResponseStatus status);

// The bytes a server would send for the response, CR LF included. Tokenizing them yields an
// equal response.
std::string ToWire(const Response& response);

// Readable one-line form for test failures.
std::string Dump(const Response& response);

}  // namespace cclient
