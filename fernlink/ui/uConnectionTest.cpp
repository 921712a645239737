#include "fernlink/ui/uConnectionTest.h"

#include <exception>
#include <memory>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/ui/uOwnerHandle.h"
#include "platform/win/message_box.h"

namespace fernlink {

TConnectionTestResult TestServerConnection(std::string_view host, std::uint16_t port,
                                           std::string_view login, std::string_view password) {
    TConnectionTestResult result;
    try {
        TIMAPMailboxes* registry = IMAPMailboxes();
        if (!registry) {
            result.Errors.push_back("The IMAP library is not loaded.");
            return result;
        }
        registry->ClearError();
        auto mailbox = std::make_unique<TIMAPMailbox>(std::string(host), port, std::string(login),
                                                      std::string(password), false, "");
        result.Connected = mailbox->Connect(false);
        if (!result.Connected) result.Errors = registry->Errors();
        mailbox.reset();  // closes the stream
    } catch (const std::exception& e) {
        result.Connected = false;
        result.Errors.push_back(e.what());
    }
    return result;
}

std::string ConnectionFailureText(const TConnectionTestResult& result, std::string_view separator) {
    std::string text(LoadResString(IDS_COULD_NOT_CONNECT));
    text += separator;
    for (std::size_t i = 0; i < result.Errors.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += result.Errors[i];
    }
    return text;
}

void ShowConnectionTestResult(QWidget* owner, const TConnectionTestResult& result,
                              std::string_view separator) {
    const win::HWND handle = OwnerHandleOf(owner);
    if (result.Connected) {
        (void)win::MessageBox(handle, LoadResString(IDS_CONNECTED), LoadResString(IDS_SUCCESS),
                              win::MB_OK | win::MB_ICONINFORMATION);
    } else {
        (void)win::MessageBox(handle, ConnectionFailureText(result, separator),
                              LoadResString(IDS_FAILURE), win::MB_OK | win::MB_ICONERROR);
    }
}

}  // namespace fernlink
