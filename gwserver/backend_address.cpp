#include "gwserver/backend_address.h"

namespace gw {

std::optional<BackendAddress> BackendAddress::Parse(const std::string& url, bool starttls,
                                                    std::string* error) {
    BackendAddress a;
    std::string rest;
    if (url.rfind("imap://", 0) == 0) {
        rest = url.substr(7);
        a.security = starttls ? Security::StartTls : Security::Plain;
    } else if (url.rfind("imaps://", 0) == 0) {
        rest = url.substr(8);
        a.security = Security::Tls;
        a.port = 993;
        if (starttls) {
            *error = "STARTTLS is for imap:// backends; imaps:// speaks TLS from the start";
            return std::nullopt;
        }
    } else {
        *error = "backend must be imap://HOST:PORT or imaps://HOST:PORT";
        return std::nullopt;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            *error = "unclosed [ in backend address";
            return std::nullopt;
        }
        a.host = rest.substr(1, close - 1);
        std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                *error = "unexpected text after the backend host";
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else {
        std::size_t colon = rest.find(':');
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos)
            port = rest.substr(colon + 1);
        else if (rest.empty())
            port = "";
    }
    if (a.host.empty() || a.host.find_first_of("/?#@ ") != std::string::npos) {
        *error = "invalid backend host in " + url;
        return std::nullopt;
    }
    if (rest.find(':') != std::string::npos || (!rest.empty() && rest[0] == '[')) {
        if (!port.empty() || rest.back() == ':') {
            if (port.empty() || port.size() > 5 ||
                port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 ||
                std::stoi(port) > 65535) {
                *error = "invalid backend port in " + url;
                return std::nullopt;
            }
            a.port = static_cast<std::uint16_t>(std::stoi(port));
        }
    }
    return a;
}

std::string BackendAddress::Describe() const {
    std::string scheme = security == Security::Tls ? "imaps://" : "imap://";
    std::string host_part = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + host_part + ":" + std::to_string(port) +
           (security == Security::StartTls ? " (STARTTLS)" : "");
}

bool BackendAddress::IsLoopback() const {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace gw
