#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "platform/mapi/prop_tag.h"

namespace mapi::pst {

// Raised inside the provider for failures that end the current call; every interface method turns
// it into its result code at the boundary (Guard).
class ProviderError : public std::runtime_error {
public:
    ProviderError(HRESULT code, const std::string& what) : std::runtime_error(what), code_(code) {}
    HRESULT code() const { return code_; }

private:
    HRESULT code_;
};

// Stored bytes that do not decode: the store file is damaged.
[[noreturn]] void ThrowCorrupt(const std::string& what);

// Runs `body` (returning HRESULT) and turns provider errors and exhausted memory into result codes,
// so that no exception leaves an interface method.
template <class Body>
HRESULT Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (const ProviderError& e) {
        return e.code();
    } catch (const std::bad_alloc&) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    } catch (const std::exception&) {
        return MAPI_E_CALL_FAILED;
    }
}

}  // namespace mapi::pst
