#include "tests/platform/outlook/extension_fixture.h"

#include <dlfcn.h>

#include <sstream>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "tests/support/test_paths.h"

namespace outlook::test {
namespace {

using JournalFunction = const char* (*)();
using ResetFunction = void (*)();

class FakeApplication final : public com::Object<com::IDispatch> {
public:
    com::HRESULT QueryInterface(const com::IID& riid, void** object) override {
        if (object != nullptr && riid == IID__Application) {
            *object = static_cast<com::IDispatch*>(this);
            AddRef();
            return com::S_OK;
        }
        return Object::QueryInterface(riid, object);
    }
    com::HRESULT GetIDsOfNames(std::string_view, com::DISPID*) override {
        return com::DISP_E_UNKNOWNNAME;
    }
    com::HRESULT Invoke(com::DISPID, com::WORD, std::span<com::Variant>, com::Variant*) override {
        return com::DISP_E_MEMBERNOTFOUND;
    }
};

}  // namespace

std::string TestExtensionPath() {
    return fl::test::BuiltLibrary("libfl_test_extension.so").string();
}

namespace {

void* TestExtensionLibrary() {
    // Kept open for the process: the library is never unmapped anyway.
    static void* library = dlopen(TestExtensionPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    return library;
}

}  // namespace

std::vector<std::string> TestExtensionJournal(const std::string& prefix) {
    auto journal =
        reinterpret_cast<JournalFunction>(dlsym(TestExtensionLibrary(), "FlTestExtensionJournal"));
    std::vector<std::string> lines;
    std::istringstream stream(journal());
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

void ResetTestExtensionJournal() {
    reinterpret_cast<ResetFunction>(dlsym(TestExtensionLibrary(), "FlTestExtensionReset"))();
}

com::Ptr<com::IUnknown> MakeFakeApplication() {
    return com::Ptr<com::IUnknown>(com::MakeObject<FakeApplication>());
}

void ExtensionTest::SetUp() {
    win::SetLocalMachineReadOnly(false);
    ASSERT_TRUE(TestExtensionLibrary() != nullptr) << dlerror();
    ResetJournal();
    previous_boxes_ = win::SetMessageBoxProvider(boxes_);
    host_ = MakeHost();
    callback_ = MakeExtensionCallback(site_);
}

void ExtensionTest::TearDown() {
    host_.reset();
    win::ProcessPendingMessages();
    win::SetMessageBoxProvider(previous_boxes_);
    win::SetLocalMachineReadOnly(std::nullopt);
}

void ExtensionTest::Register(const std::string& name, const std::string& data) {
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kExtensionsKey, win::KEY_ALL_ACCESS);
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key.value().SetString(name, data), win::ERROR_SUCCESS);
}

void ExtensionTest::RegisterTestExtension(const std::string& context_map,
                                          const std::string& interface_map) {
    Register("Test Extension",
             "4.0;" + TestExtensionPath() + ";1;" + context_map + ";" + interface_map);
}

std::unique_ptr<ExtensionHost> ExtensionTest::MakeHost() {
    return std::make_unique<ExtensionHost>(
        [this](std::string_view line) { log_.emplace_back(line); });
}

void ExtensionTest::ResetJournal() const {
    ResetTestExtensionJournal();
}

std::vector<std::string> ExtensionTest::Journal(const std::string& prefix) const {
    return TestExtensionJournal(prefix);
}

}  // namespace outlook::test
