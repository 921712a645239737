// mapi-inspect: prints a profile's services and stores and each store's folder tree.
//   mapi-inspect [PROFILE]    (default profile "Outlook"; the desktop root comes from
//                              $FERNLINK_DESKTOP_ROOT as for every stand-in)
#include <iostream>
#include <string>

#include "platform/mapi/session/logon.h"
#include "platform/mapi/session/mapi_init.h"
#include "tools/cli/standard_options.h"
#include "tools/mapi_inspect/inspect.h"

namespace {

constexpr const char* kUsage =
    "usage: mapi-inspect [PROFILE]\n"
    "Prints the profile's services and stores (default profile \"Outlook\") and each store's\n"
    "folder tree. The desktop root is $FERNLINK_DESKTOP_ROOT, as for every program here.\n";

}  // namespace

int main(int argc, char** argv) {
    if (auto status = fl::cli::AnswerStandardOption(argc, argv, "mapi-inspect", kUsage))
        return *status;
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << kUsage;
        return 2;
    }
    std::string profile = argc == 2 ? argv[1] : "Outlook";
    if (mapi::MAPIInitialize() != mapi::S_OK) return 1;
    int status = 0;
    {
        com::Ptr<mapi::IMAPISession> session;
        std::string error;
        if (mapi::MAPILogonEx(0, profile, "", 0, session, &error) != mapi::S_OK) {
            std::cerr << "mapi-inspect: " << error << "\n";
            status = 1;
        } else {
            std::cout << "Profile \"" << profile << "\"\n";
            status = tools::InspectSession(session.get(), std::cout) ? 0 : 1;
        }
    }
    mapi::MAPIUninitialize();
    return status;
}
