// A small in-process server for the class registry tests: one class whose objects answer
// "Greeting" and "Add(a, b)" by name.
#include "platform/com/class_registry.h"
#include "platform/com/dispatch_members.h"

namespace {

constexpr com::CLSID kGreeterClsid{
    0x6A7B1C2D, 0x3E4F, 0x4A5B, {0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};

class Greeter : public com::DispatchObject<com::IDispatch> {
public:
    Greeter() {
        members()
            .Property("Greeting",
                      [](std::span<com::Variant>, com::Variant& out) {
                          out = "hello from the library";
                          return com::S_OK;
                      })
            .Method("Add", [](std::span<com::Variant> params, com::Variant& out) {
                auto a = com::Int32Param(params, 0);
                auto b = com::Int32Param(params, 1);
                if (!a || !b) return com::DISP_E_TYPEMISMATCH;
                out = *a + *b;
                return com::S_OK;
            });
    }
};

class GreeterFactory : public com::Object<com::IClassFactory> {
public:
    com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& riid,
                                void** object) override {
        if (object == nullptr) return com::E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
        auto greeter = com::MakeObject<Greeter>();
        return greeter->QueryInterface(riid, object);
    }
    com::HRESULT LockServer(bool) override { return com::S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) com::HRESULT DllGetClassObject(
    const com::CLSID& clsid, const com::IID& riid, void** object) {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (clsid != kGreeterClsid) return com::CLASS_E_CLASSNOTAVAILABLE;
    auto factory = com::MakeObject<GreeterFactory>();
    return factory->QueryInterface(riid, object);
}
