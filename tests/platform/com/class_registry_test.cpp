#include "platform/com/class_registry.h"

#include <gtest/gtest.h>

#include "platform/com/dispatch_members.h"
#include "platform/com/late_bound.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace com {
namespace {

constexpr const char* kGreeterClsid = "{6A7B1C2D-3E4F-4A5B-8C9D-0E1F2A3B4C5D}";

class ClassRegistry : public ::testing::Test {
protected:
    void Register(const std::string& progid, const std::string& clsid, const std::string& library) {
        auto progKey =
            win::RegKey::Create(win::HKEY_CLASSES_ROOT, progid + "\\CLSID", win::KEY_WRITE);
        ASSERT_TRUE(progKey);
        ASSERT_EQ(progKey.value().SetString("", clsid), win::ERROR_SUCCESS);
        auto serverKey = win::RegKey::Create(
            win::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", win::KEY_WRITE);
        ASSERT_TRUE(serverKey);
        ASSERT_EQ(serverKey.value().SetString("", library), win::ERROR_SUCCESS);
    }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

class Application : public DispatchObject<IDispatch> {
public:
    Application() {
        members().Property("Name", [](std::span<Variant>, Variant& out) {
            out = "Outlook";
            return S_OK;
        });
    }
};

TEST_F(ClassRegistry, OutlookApplicationIsTheRunningHostsObjectOnly) {
    Ptr<IDispatch> object;
    EXPECT_EQ(CreateOleObject("Outlook.Application", &object), MK_E_UNAVAILABLE);
    EXPECT_FALSE(object);
    // Even a registered class does not stand in for a host that is not running.
    Register("Outlook.Application", kGreeterClsid, FL_TEST_INPROC_SERVER);
    EXPECT_EQ(CreateOleObject("Outlook.Application", &object), MK_E_UNAVAILABLE);
    {
        auto app = MakeObject<Application>();
        auto registration = RegisterActiveObject("Outlook.Application", Ptr<IDispatch>(app));
        ASSERT_EQ(CreateOleObject("outlook.application", &object), S_OK);
        EXPECT_EQ(object.get(), static_cast<IDispatch*>(app.get()));
        EXPECT_EQ(GetProperty(object.get(), "Name").value, Variant("Outlook"));
    }
    object = nullptr;
    EXPECT_EQ(CreateOleObject("Outlook.Application", &object), MK_E_UNAVAILABLE);
}

TEST_F(ClassRegistry, LoadsAnInProcessServerRegisteredByClsid) {
    Register("Fernlink.Greeter", kGreeterClsid, FL_TEST_INPROC_SERVER);
    Ptr<IDispatch> greeter;
    ASSERT_EQ(CreateOleObject("Fernlink.Greeter", &greeter), S_OK);
    EXPECT_EQ(GetProperty(greeter.get(), "Greeting").value, Variant("hello from the library"));
    EXPECT_EQ(CallMethod(greeter.get(), "Add", {Variant(std::int32_t{2}), Variant("3")}).value,
              Variant(std::int32_t{5}));

    void* raw = nullptr;
    ASSERT_EQ(CoCreateInstance(*ParseGuid(kGreeterClsid), IDispatch::iid, &raw), S_OK);
    Ptr<IDispatch>::Adopt(static_cast<IDispatch*>(raw));
}

TEST_F(ClassRegistry, ReportsWhyAClassCannotBeMade) {
    Register("Fernlink.Missing", "{00000000-1111-2222-3333-444444444444}", "/nonexistent/lib.so");
    Register("Fernlink.Unserved", "{00000000-1111-2222-3333-555555555555}", FL_TEST_INPROC_SERVER);
    Register("Fernlink.NoEntry", "{00000000-1111-2222-3333-666666666666}", "libm.so.6");
    struct Case {
        const char* progid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"Fernlink.Unregistered", CO_E_CLASSSTRING},      {"Fernlink.Missing", CO_E_DLLNOTFOUND},
        {"Fernlink.Unserved", CLASS_E_CLASSNOTAVAILABLE}, {"Fernlink.NoEntry", CO_E_ERRORINDLL},
        {"..\\..\\Software", CO_E_CLASSSTRING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progid);
        Ptr<IDispatch> object;
        EXPECT_EQ(CreateOleObject(c.progid, &object), c.expected);
        EXPECT_FALSE(object);
    }
    void* raw = nullptr;
    EXPECT_EQ(CoCreateInstance(*ParseGuid("{99999999-1111-2222-3333-444444444444}"), IDispatch::iid,
                               &raw),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace com
