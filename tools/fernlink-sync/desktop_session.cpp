#include "tools/fernlink-sync/desktop_session.h"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "platform/mapi/session/profile_file.h"

namespace fernlink::synccli {

namespace {

constexpr const char* kDefaultProfile = "Outlook";

// The profiles of the desktop root the host points at.
std::vector<std::string> ProfilesOfRoot() {
    std::vector<std::string> names;
    const auto file = mapi::session::ProfileFile::PathOf(kDefaultProfile);
    std::error_code ignored;
    if (file.empty() || !std::filesystem::is_directory(file.parent_path(), ignored)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored)) {
        if (entry.path().extension() == ".profile") names.push_back(entry.path().stem().string());
    }
    return names;
}

std::filesystem::path ProgramDirectory() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

}  // namespace

std::unique_ptr<TDesktopSession> TDesktopSession::Open(const std::filesystem::path& root,
                                                       const std::optional<std::string>& profile,
                                                       bool create, std::string& error) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(root, ec);
    if (ec) {
        error = "cannot use the desktop root " + root.string() + ": " + ec.message();
        return nullptr;
    }
    if (!create && !std::filesystem::is_directory(absolute, ec)) {
        const bool absent =
            !ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
        error = absent ? "no desktop root at " + absolute.string()
                       : "cannot read the desktop root " + absolute.string() + ": " + ec.message();
        return nullptr;
    }
    // Unreadable is not the same as empty: saying "no profile" would send the user looking for
    // the wrong fault.
    if (std::filesystem::is_directory(absolute, ec)) {
        std::filesystem::directory_iterator probe(absolute, ec);
        if (ec) {
            error = "cannot read the desktop root " + absolute.string() + ": " + ec.message();
            return nullptr;
        }
    }
    std::unique_ptr<TDesktopSession> session(new TDesktopSession);
    session->host_ = std::make_unique<outlook::Host>(absolute);

    if (profile) {
        session->profile_ = *profile;
    } else {
        const auto names = ProfilesOfRoot();
        session->profile_ = names.size() == 1 ? names.front() : kDefaultProfile;
    }
    if (!mapi::session::ProfileFile::IsValidName(session->profile_)) {
        error = "'" + session->profile_ + "' cannot name a profile";
        return nullptr;
    }
    const std::filesystem::path profileFile = mapi::session::ProfileFile::PathOf(session->profile_);
    if (profileFile.empty()) {
        error = "cannot read the desktop root " + absolute.string() + ": its folder 'profiles' " +
                "cannot be read or made";
        return nullptr;
    }
    if (!create && !std::filesystem::exists(profileFile, ec)) {
        const bool absent = !ec || ec == std::errc::no_such_file_or_directory;
        error = absent
                    ? "no profile '" + session->profile_ + "' in " + absolute.string()
                    : "cannot read the profile file " + profileFile.string() + ": " + ec.message();
        return nullptr;
    }
    if (auto status = session->host_->OpenProfile(session->profile_); !status.ok()) {
        error = "cannot open the profile '" + session->profile_ + "': " + status.error;
        return nullptr;
    }
    StartLog();
    session->logStarted_ = true;
    SetApplicationSource(
        [app = session->host_->App()] { return com::Ptr<com::IDispatch>(app.get()); });
    return session;
}

bool TDesktopSession::StartIMAP(std::string& error) {
    const std::filesystem::path here = ProgramDirectory();
    std::filesystem::path directory = here;
    std::error_code ignored;
    if (!std::filesystem::exists(here / kIMAPLibraryFileName, ignored)) {
        directory = here.parent_path() / "lib";
    }
    InitializeIMAP(directory);
    imapStarted_ = true;
    if (IMAPLibrary() == nullptr) {
        error = "cannot load the IMAP library " + std::string(kIMAPLibraryFileName) + " from " +
                here.string() + " or " + (here.parent_path() / "lib").string();
        return false;
    }
    return true;
}

TDesktopSession::~TDesktopSession() {
    SetApplicationSource({});
    if (imapStarted_) FinalizeIMAP();
    if (logStarted_) EndLog();
    host_.reset();
}

}  // namespace fernlink::synccli
