#pragma once

#include <string>
#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/ptr.h"

namespace com {

namespace codes {
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Code(0x80040111u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = Code(0x80040110u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = Code(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = Code(0x800401F3u);
inline constexpr HRESULT MK_E_UNAVAILABLE = Code(0x800401E3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = Code(0x8004F011u);
inline constexpr HRESULT CO_E_ERRORINDLL = Code(0x800401F9u);
}  // namespace codes

class IClassFactory : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // A new object of the factory's class, as interface `riid`; `outer` must be null
    // (CLASS_E_NOAGGREGATION otherwise).
    [[nodiscard]] virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid,
                                                 void** object) = 0;
    [[nodiscard]] virtual HRESULT LockServer(bool lock) = 0;
};

// The entry point an in-process server library exports under the name "DllGetClassObject" (with
// C linkage): the class factory of `clsid` as interface `riid`, CLASS_E_CLASSNOTAVAILABLE for a
// class the library does not serve.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& riid, void** object);

// Running objects: a program offers an object under a ProgID (the host offers its Application
// as "Outlook.Application") for as long as the returned registration lives.
class ActiveObjectRegistration {
public:
    ActiveObjectRegistration() = default;
    ActiveObjectRegistration(ActiveObjectRegistration&& other) noexcept;
    ActiveObjectRegistration& operator=(ActiveObjectRegistration&& other) noexcept;
    ActiveObjectRegistration(const ActiveObjectRegistration&) = delete;
    ActiveObjectRegistration& operator=(const ActiveObjectRegistration&) = delete;
    ~ActiveObjectRegistration();  // revokes

    void Revoke();

private:
    friend ActiveObjectRegistration RegisterActiveObject(std::string_view, Ptr<IDispatch>);
    explicit ActiveObjectRegistration(unsigned long cookie) : cookie_(cookie) {}
    unsigned long cookie_ = 0;
};

// Offers `object` under `progid` (ASCII case-insensitive); a later registration of the same
// ProgID hides the earlier one until it is revoked.
[[nodiscard]] ActiveObjectRegistration RegisterActiveObject(std::string_view progid,
                                                            Ptr<IDispatch> object);
// The running object of `progid`; MK_E_UNAVAILABLE when none is registered.
[[nodiscard]] HRESULT GetActiveObject(std::string_view progid, Ptr<IDispatch>* object);

// The CLSID of `progid` from HKEY_CLASSES_ROOT\<progid>\CLSID (default value); CO_E_CLASSSTRING
// when the ProgID is not registered or its CLSID does not parse.
[[nodiscard]] HRESULT CLSIDFromProgID(std::string_view progid, CLSID* clsid);

// Creates an object of in-process class `clsid`: the library named by the default value of
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 is loaded (dlopen, kept loaded for the process)
// and its DllGetClassObject asked for the class factory. REGDB_E_CLASSNOTREG when the class is not
// registered, CO_E_DLLNOTFOUND when the library does not load, CO_E_ERRORINDLL when it has no
// DllGetClassObject, else what the library answers.
[[nodiscard]] HRESULT CoCreateInstance(const CLSID& clsid, const IID& riid, void** object);

// What a late-bound client means by "create the object X": the running object of `progid` when
// one is registered, else an in-process object of the class the ProgID names. "Outlook.Application"
// is only ever a running object: without a running host it fails (MK_E_UNAVAILABLE).
[[nodiscard]] HRESULT CreateOleObject(std::string_view progid, Ptr<IDispatch>* object);

}  // namespace com
