#pragma once

#include <filesystem>
#include <optional>

#include "fernlink/imap/uIMAPSession.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

// A desktop root of its own (registry, data folders) and the IMAP session initialised with the
// library looked for in `libraryDir`, finalised again at the end.
class SessionScope {
public:
    explicit SessionScope(std::optional<std::filesystem::path> libraryDir) {
        InitializeIMAP(std::move(libraryDir));
    }
    ~SessionScope() { FinalizeIMAP(); }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
};

class DesktopRoot {
public:
    const std::filesystem::path& path() const { return root_.path(); }

private:
    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

}  // namespace fernlink::test
