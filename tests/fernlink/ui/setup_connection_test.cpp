// "Test connection" of the wizard and of the store options page against gwserver on 127.0.0.1:
// success, and the IMAP library's own error lines for each way of failing.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <regex>

#include "fernlink/ui/fStoreOptions.h"
#include "fernlink/ui/fWizard.h"
#include "fernlink/ui/uUpDown.h"
#include "tests/fernlink/ui/setup_fixture.h"
#include "tests/support/scoped_env.h"

namespace fernlink {
namespace {

// A port on 127.0.0.1 that nothing listens on: bound once, then released.
std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A name that cannot resolve and that the resolver never even asks a name server about: its first
// label is longer than the 63 characters DNS allows, so no query can be built, and ".invalid"
// keeps it out of any real zone. (A short name under .invalid would still be sent to the
// configured name server.)
const std::string kUnknownHost =
    "no-such-host-and-a-label-longer-than-sixty-three-letters-never-looked-up.invalid";

class ConnectionTest : public test::SetupFixture {};

TEST_F(ConnectionTest, ShowsSuccessOrTheLibraryErrorLines) {
    StartServer(true);  // the plain port offers STARTTLS with a self-signed certificate
    const std::string port = std::to_string(server_->Port());
    const std::uint16_t closed = ClosedPort();
    struct Case {
        const char* name;
        std::string host;
        std::uint16_t port;
        const char* password;
        bool trustServer;
        bool connects;
        std::string errorLines;  // a regular expression for the lines below the first one
    };
    const Case cases[] = {
        {"right password, trusted certificate", "127.0.0.1", server_->Port(), "secret", true, true,
         ""},
        {"wrong password", "127.0.0.1", server_->Port(), "wrong", true, false,
         "Authentication failed"},
        {"unknown host", kUnknownHost, 143, "secret", true, false,
         "Host not found \\(#-?[0-9]+\\): " + kUnknownHost},
        {"closed port", "127.0.0.1", closed, "secret", true, false,
         "Can't connect to 127\\.0\\.0\\.1," + std::to_string(closed) + ": Connection refused"},
        {"certificate not trusted", "127.0.0.1", server_->Port(), "secret", false, false,
         "Certificate of 127\\.0\\.0\\.1," + port + " not accepted: .+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<fl::test::ScopedEnv> trust;
        if (c.trustServer) trust.emplace("SSL_CERT_FILE", server_->CertFile().string());

        // The wizard puts the lines after a blank, the store page below the first line.
        struct Window {
            const char* name;
            std::function<void()> click;
            std::string separator;
        };
        TdlgWizard wizard(explorer_.get());
        wizard.ShowWizardPage(1);
        wizard.show();
        wizard.edtAddress->setText(QString::fromStdString(c.host));
        wizard.udPort->SetPosition(c.port);
        wizard.edtMailbox->setText("alice");
        wizard.edtPassword->setText(c.password);
        TStoreOptionsPage page;
        const std::string storeId = AddStore(std::string("Store for ") + c.name);
        page.Store = OpenStore(storeId);
        page.show();
        page.chbMap->click();
        page.edtAddress->setText(QString::fromStdString(c.host));
        page.udPort->SetPosition(c.port);
        page.edtMailbox->setText("alice");
        page.edtPassword->setText(c.password);
        for (const Window& w :
             {Window{"wizard", [&] { wizard.btnPingServer->click(); }, " "},
              Window{"store page", [&] { page.btnPingServer->click(); }, "\r\n"}}) {
            SCOPED_TRACE(w.name);
            boxes_->Clear();
            w.click();
            const auto boxes = Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            const win::MessageBoxRequest& box = boxes[0].request;
            EXPECT_NE(box.owner, nullptr);
            if (c.connects) {
                EXPECT_EQ(box.caption, "Success");
                EXPECT_EQ(box.text, "Successfully connected to the server.");
                EXPECT_EQ(box.type, win::MB_OK | win::MB_ICONINFORMATION);
            } else {
                EXPECT_EQ(box.caption, "Failure");
                EXPECT_TRUE(std::regex_match(
                    box.text,
                    std::regex("Could not connect to the server:" + w.separator + c.errorLines)))
                    << box.text;
                EXPECT_EQ(box.type, win::MB_OK | win::MB_ICONERROR);
            }
        }
        // The test reads the fields; it writes nothing to the store.
        EXPECT_FALSE(ReadAccount(storeId).Mapped);
    }
}

}  // namespace
}  // namespace fernlink
