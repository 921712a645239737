// libfernlink.so as the host meets it: registered under the extensions key, loaded by the
// extension loader through its ordinal-1 entry point and installed in the contexts it announces.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fernlink/diag/uDebugDataFolder.h"
#include "platform/com/class_registry.h"
#include "platform/outlook/extensions/extension_callback.h"
#include "platform/outlook/extensions/extension_host.h"
#include "platform/outlook/host/host.h"
#include "platform/win/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using outlook::EECONTEXT_PROPERTYSHEETS;
using outlook::EECONTEXT_SESSION;
using outlook::EECONTEXT_TASK;
using outlook::EECONTEXT_VIEWER;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PluginTest, RegisteredLoadedAndInstalledInItsContexts) {
    fl::test::TempDir root;
    // The host points the desktop root at `root` before the plug-in is loaded.
    outlook::Host host(root.path());
    ASSERT_TRUE(host.OpenProfile("Outlook").ok());
    const std::string library = fl::test::BuiltLibrary("libfernlink.so").string();
    {
        auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, outlook::kExtensionsKey,
                                       win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        ASSERT_EQ(key.value().SetString("Corvane GroupWare",
                                        "4.0;" + library + ";1;11000000000101;1100010"),
                  win::ERROR_SUCCESS);
    }

    std::vector<std::string> log;
    auto extensions = std::make_unique<outlook::ExtensionHost>(
        [&](std::string_view line) { log.emplace_back(line); });
    ASSERT_EQ(extensions->LoadRegistered(), std::vector<std::string>{"Corvane GroupWare"});
    EXPECT_TRUE(log.empty());

    auto site = std::make_shared<outlook::CallbackSite>();
    site->session = host.Session();
    site->application = com::Ptr<com::IUnknown>(static_cast<com::IDispatch*>(host.App().get()));
    auto callback = outlook::MakeExtensionCallback(site);
    extensions->InstallContexts(
        {EECONTEXT_TASK, EECONTEXT_SESSION, EECONTEXT_VIEWER, EECONTEXT_PROPERTYSHEETS},
        callback.get());

    // One object in every context it announced, none elsewhere.
    auto viewer = extensions->InstalledIn(EECONTEXT_VIEWER);
    ASSERT_EQ(viewer.size(), 1u);
    for (com::ULONG context : {EECONTEXT_SESSION, EECONTEXT_PROPERTYSHEETS, EECONTEXT_TASK}) {
        SCOPED_TRACE(context);
        const auto installed = extensions->InstalledIn(context);
        ASSERT_EQ(installed.size(), 1u);
        EXPECT_EQ(installed[0].extension, viewer[0].extension);
    }
    EXPECT_TRUE(extensions->InstalledIn(outlook::EECONTEXT_READNOTEMESSAGE).empty());
    EXPECT_EQ(extensions->Install(outlook::EECONTEXT_READNOTEMESSAGE, callback.get()), 0);
    EXPECT_TRUE(viewer[0].commands);
    EXPECT_TRUE(viewer[0].user_events);
    EXPECT_FALSE(viewer[0].message_events);  // its registration does not announce them
    extensions->InstallCommands(callback.get(), nullptr);
    EXPECT_FALSE(extensions->DoCommand(callback.get(), 62564));

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    using Simple = com::HRESULT (*)();
    auto call = [&](const char* name) {
        auto fn = reinterpret_cast<Simple>(dlsym(handle, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn != nullptr ? fn() : com::E_FAIL;
    };
    // Registration writes the very value the loader read above, and takes it away again.
    EXPECT_EQ(call("DllRegisterServer"), com::S_OK);
    {
        auto key =
            win::RegKey::Open(win::HKEY_LOCAL_MACHINE, outlook::kExtensionsKey, win::KEY_READ);
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(
            key.value().QueryString("Corvane GroupWare").value_or(""),
            "4.0;" + std::filesystem::canonical(library).string() + ";1;11000000000101;1100010");
    }
    // The home page control is registered, but made only where a GUI runs.
    com::Ptr<com::IDispatch> control;
    EXPECT_EQ(com::CreateOleObject("LumoraConnector.AXMailboxHomePage", &control),
              com::E_UNEXPECTED);
    EXPECT_EQ(call("DllUnregisterServer"), com::S_OK);
    EXPECT_EQ(call("DllCanUnloadNow"), com::S_FALSE);
    auto getClass = reinterpret_cast<com::DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    ASSERT_NE(getClass, nullptr);
    void* factory = &handle;
    EXPECT_EQ(getClass(com::GUID_NULL, com::IClassFactory::iid, &factory),
              com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    // Nothing but the entry points leaves the library.
    EXPECT_EQ(dlsym(handle, "_ZN8fernlink17ExchangeExtensionEv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN8fernlink10LogMessageESt17basic_string_viewIcSt11char_traitsIcEE"),
              nullptr);
    dlclose(handle);

    // The load hook opened the log; releasing the last reference destroys the object.
    viewer.clear();
    extensions.reset();
    const std::string text = ReadFile(fernlink::LogFilePath());
    EXPECT_NE(text.find("----- Log file starting -----"), std::string::npos);
    EXPECT_NE(text.find("GroupWare Plugin shutting down."), std::string::npos);
}

}  // namespace
