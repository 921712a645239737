#pragma once

#include <cstdint>
#include <string>

namespace com {

// Result code of every COM and MAPI call: negative values are failures, S_FALSE and the MAPI_W_
// warnings are successes that carry a remark.
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

// The result codes live in their own namespace so that com and mapi can both bring them in.
namespace codes {

constexpr HRESULT Code(std::uint32_t value) {
    return static_cast<HRESULT>(value);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = Code(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = Code(0x80004002u);
inline constexpr HRESULT E_POINTER = Code(0x80004003u);
inline constexpr HRESULT E_ABORT = Code(0x80004004u);
inline constexpr HRESULT E_FAIL = Code(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = Code(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = Code(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = Code(0x80070057u);

// Structured storage (IStream) codes.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = Code(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = Code(0x80030002u);
inline constexpr HRESULT STG_E_ACCESSDENIED = Code(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = Code(0x80030009u);
inline constexpr HRESULT STG_E_WRITEFAULT = Code(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = Code(0x8003001Eu);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = Code(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = Code(0x80030070u);
inline constexpr HRESULT STG_E_REVERTED = Code(0x80030102u);

}  // namespace codes

using namespace codes;

// The symbolic name of a known code ("MAPI_E_NOT_FOUND"), else its hexadecimal form ("0x80040999").
std::string HResultName(HRESULT hr);

}  // namespace com
