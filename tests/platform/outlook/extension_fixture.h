#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/outlook/extensions/extension_callback.h"
#include "platform/outlook/extensions/extension_host.h"
#include "platform/win/message_box.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace outlook::test {

// The registration of the test extension as the plug-in writes its own.
inline constexpr const char* kContextMap = "11000000000101";
inline constexpr const char* kInterfaceMap = "1100010";

std::string TestExtensionPath();

// The test extension's journal lines since the last reset (only those starting with `prefix`),
// and the reset. They load the library themselves when needed.
std::vector<std::string> TestExtensionJournal(const std::string& prefix = "");
void ResetTestExtensionJournal();

// A desktop root of its own, the test extension's journal, a host whose log lines are kept, and
// scripted message boxes.
class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a value under the extensions key of HKEY_LOCAL_MACHINE.
    void Register(const std::string& name, const std::string& data);
    void RegisterTestExtension(const std::string& context_map = kContextMap,
                               const std::string& interface_map = kInterfaceMap);

    // The journal's lines since the last reset; with a prefix, only the lines starting with it.
    std::vector<std::string> Journal(const std::string& prefix = "") const;
    void ResetJournal() const;
    // A fresh host that keeps its log lines in log_.
    std::unique_ptr<ExtensionHost> MakeHost();

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
    std::vector<std::string> log_;
    std::unique_ptr<ExtensionHost> host_;
    std::shared_ptr<CallbackSite> site_ = std::make_shared<CallbackSite>();
    com::Ptr<IExchExtCallback> callback_;
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();

private:
    std::shared_ptr<win::MessageBoxProvider> previous_boxes_;
};

// An application object that answers IDispatch and _Application and has no members.
com::Ptr<com::IUnknown> MakeFakeApplication();

}  // namespace outlook::test
