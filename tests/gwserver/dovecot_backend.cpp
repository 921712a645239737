#include "tests/gwserver/dovecot_backend.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/gwserver/gwserver_process.h"

namespace gw::test {
namespace {

constexpr const char* kMaster = "gwadmin";

// A blocking line reader over one socket, enough for short administration dialogues.
class Wire {
public:
    explicit Wire(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot connect to Dovecot");
        timeval tv{30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Wire() { ::close(fd_); }
    std::string Line() {
        for (;;) {
            auto lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                std::string line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) throw std::runtime_error("Dovecot closed the connection");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Send(const std::string& text) {
        if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write to Dovecot");
    }
    // Sends one command and returns its tagged answer line.
    std::string Command(const std::string& tag, const std::string& command) {
        Send(tag + " " + command + "\r\n");
        for (;;) {
            std::string line = Line();
            if (line.rfind(tag + " ", 0) == 0) return line.substr(tag.size() + 1);
        }
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace

std::string ImapQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string DovecotBackend::Script() {
    const char* script = std::getenv("FL_TEST_DOVECOT");
    return script ? script : "";
}

DovecotBackend::DovecotBackend(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::random_device random;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 24; ++i)
        master_password_ += letters[random() % (sizeof letters - 1)];
}

DovecotBackend::~DovecotBackend() {
    if (port_ != 0) RunProgram({Script(), "stop", dir_.string()});
}

void DovecotBackend::SetUser(const std::string& login, const std::string& password) const {
    if (RunProgram({Script(), "user", dir_.string(), login}, password + "\n") != 0)
        throw std::runtime_error("test-dovecot.sh user " + login + " failed");
    if (port_ == 0) return;
    // A running Dovecot notices the changed passwd-file only some time later; until then the old
    // password still logs in. Wait until the new one does, so that the change holds from here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        Wire wire(port_);
        wire.Line();  // greeting
        if (wire.Command("a0", "LOGIN " + ImapQuote(login) + " " + ImapQuote(password))
                .rfind("OK", 0) == 0)
            return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("Dovecot did not take the new password of " + login);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::uint16_t DovecotBackend::Ensure() {
    if (port_ != 0) return port_;
    if (RunProgram({Script(), "master", dir_.string(), kMaster}, master_password_ + "\n") != 0)
        throw std::runtime_error("test-dovecot.sh master failed");
    std::string output;
    if (RunProgram({Script(), "start", dir_.string()}, "", &output) != 0)
        throw std::runtime_error("Dovecot did not start: " + output);
    auto colon = output.rfind(':');
    if (output.rfind("dovecot listening imap ", 0) != 0 || colon == std::string::npos)
        throw std::runtime_error("Dovecot did not announce its port: " + output);
    port_ = static_cast<std::uint16_t>(std::stoi(output.substr(colon + 1)));
    return port_;
}

void DovecotBackend::AsOwner(const std::string& owner, const std::vector<std::string>& commands) {
    Wire wire(Ensure());
    wire.Line();  // greeting
    std::string answer = wire.Command(
        "a0", "LOGIN " + ImapQuote(owner + "*" + kMaster) + " " + ImapQuote(master_password_));
    if (answer.rfind("OK", 0) != 0) throw std::runtime_error("Dovecot login: " + answer);
    int n = 0;
    for (const std::string& command : commands) {
        answer = wire.Command("a" + std::to_string(++n), command);
        if (answer.rfind("OK", 0) != 0)
            throw std::runtime_error("Dovecot refused " + command + ": " + answer);
    }
    wire.Command("z", "LOGOUT");
}

std::string DovecotBackend::Log() const {
    std::ifstream in(dir_ / "dovecot.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace gw::test
