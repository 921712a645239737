#include "platform/cclient/response.h"

namespace cclient {

const char* StatusName(ResponseStatus status) {
    switch (status) {
        case ResponseStatus::None:
            return "";
        case ResponseStatus::Ok:
            return "OK";
        case ResponseStatus::No:
            return "NO";
        case ResponseStatus::Bad:
            return "BAD";
        case ResponseStatus::Bye:
            return "BYE";
        case ResponseStatus::Preauth:
            return "PREAUTH";
    }
    return "";
}

std::string Response::CodeName() const {
    if (code.empty() || !code.front().IsAtom()) return {};
    return code.front().text;
}

namespace {

template <class Render>
std::string Render_(const Response& r, Render render, const char* line_end) {
    std::string out;
    switch (r.kind) {
        case Response::Kind::Continuation:
            out += '+';
            break;
        case Response::Kind::Untagged:
            out += '*';
            break;
        case Response::Kind::Tagged:
            out += r.tag;
            break;
    }
    if (r.kind != Response::Kind::Continuation && !r.IsStatus()) {
        for (const Value& v : r.data) {
            out += ' ';
            out += render(v);
        }
        out += line_end;
        return out;
    }
    if (r.IsStatus()) {
        out += ' ';
        out += StatusName(r.status);
    }
    if (!r.code.empty() || !r.text.empty()) out += ' ';
    if (!r.code.empty()) {
        out += '[';
        for (size_t i = 0; i < r.code.size(); ++i) {
            if (i > 0) out += ' ';
            out += render(r.code[i]);
        }
        out += ']';
        if (!r.text.empty()) out += ' ';
    }
    out += r.text;
    out += line_end;
    return out;
}

}  // namespace

std::string ToWire(const Response& response) {
    return Render_(
        response, [](const Value& v) { return ToWire(v); }, "\r\n");
}

std::string Dump(const Response& response) {
    return Render_(
        response, [](const Value& v) { return Dump(v); }, "");
}

}  // namespace cclient
