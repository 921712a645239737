#include "platform/cclient/stream.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cclient/append_date.h"
#include "platform/cclient/raw_arguments.h"
#include "platform/cclient/tcp_socket.h"
#include "platform/cclient/tls_channel.h"

namespace cclient {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

long AttributeBits(const std::vector<std::string>& attributes) {
    static const std::pair<const char*, long> kBits[] = {
        {"\\Noinferiors", CC_LIST_NOINFERIORS}, {"\\Noselect", CC_LIST_NOSELECT},
        {"\\Marked", CC_LIST_MARKED},           {"\\Unmarked", CC_LIST_UNMARKED},
        {"\\HasChildren", CC_LIST_HASCHILDREN}, {"\\HasNoChildren", CC_LIST_HASNOCHILDREN},
        {"\\NonExistent", CC_LIST_NONEXISTENT},
    };
    long bits = 0;
    for (const std::string& attribute : attributes) {
        for (const auto& [name, bit] : kBits) {
            if (EqualsIgnoreCase(attribute, name)) bits |= bit;
        }
    }
    return bits;
}

// What the caller is told when the server refuses a command: the server's own words.
Error Refused(const ImapClient::Completion& completion, const Command& command) {
    if (!completion.text.empty()) return Error{completion.text};
    return Error{std::string(StatusName(completion.status)) + " answer to " + command.name()};
}

std::string Base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// A mailbox name that a C caller can take as a string and show: no NUL (which would cut it
// short) and no other control character.
bool UsableName(const std::string& name) {
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

void CopyBounded(char* buffer, size_t size, const std::string& text) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

Stream::Stream(CCSTREAM* handle, MailboxSpec spec, Parameters parameters)
    : handle_(handle), spec_(std::move(spec)), parameters_(parameters) {
    mailbox_ = CanonicalMailbox(spec_, "");
}

Stream::~Stream() = default;

std::string Stream::peer() const {
    return client_ ? client_->peer() : spec_.host + "," + std::to_string(spec_.port);
}

namespace {

ParserLimits LimitsOf(const Parameters& parameters) {
    ParserLimits limits;
    limits.max_literal = parameters.max_literal;
    // One response may carry its literal and a full line besides, and no more.
    limits.max_response = parameters.max_literal + limits.max_line;
    return limits;
}

}  // namespace

void Stream::ParametersChanged() {
    if (!client_) return;
    client_->set_read_timeout(parameters_.read_timeout);
    client_->set_command_timeout(parameters_.command_timeout);
    client_->set_limits(LimitsOf(parameters_));
}

Status Stream::StartTls(std::unique_ptr<Channel>& channel) {
    TlsOptions tls;
    tls.host = spec_.host;
    tls.verify = !spec_.novalidate_cert;
    tls.ca_file = parameters_.tls_ca_file;
    tls.fingerprint = parameters_.tls_fingerprint;
    tls.timeout_seconds = std::min(parameters_.read_timeout, parameters_.command_timeout);
    auto secured = TlsChannel::Start(std::move(channel), tls);
    if (!secured) return std::move(secured).TakeError();
    channel = std::move(secured).value();
    secure_ = true;
    return {};
}

Status Stream::Open(long options) {
    auto socket =
        TcpSocket::Connect(spec_.host, spec_.port, parameters_.open_timeout, &canonical_host_);
    if (!socket) return std::move(socket).TakeError();
    loopback_ = socket.value()->loopback();
    std::unique_ptr<Channel> channel = std::move(socket).value();
    if (spec_.ssl) {
        if (auto secured = StartTls(channel); !secured) return secured;
    }
    client_ = std::make_unique<ImapClient>(std::move(channel), LimitsOf(parameters_),
                                           parameters_.read_timeout);
    client_->set_command_timeout(parameters_.command_timeout);

    auto greeting = client_->ReadGreeting();
    if (!greeting) return std::move(greeting).TakeError();
    HandleCode(greeting.value().code);
    const bool preauth = greeting.value().status == ResponseStatus::Preauth;
    if (capabilities_.empty()) {
        if (auto caps = Run(Command("CAPABILITY")); !caps) return std::move(caps).TakeError();
    }
    // STARTTLS whenever offered, before anything else is said.
    if (!secure_ && !preauth && HasCapability("STARTTLS")) {
        if (auto started = Run(Command("STARTTLS")); !started) {
            return Error{"Server " + peer() + " refused STARTTLS: " + started.error()};
        }
        auto plain = client_->TakeChannel();
        if (!plain) return std::move(plain).TakeError();
        std::unique_ptr<Channel> wrapped = std::move(plain).value();
        if (auto secured = StartTls(wrapped); !secured) {
            client_->Disconnect();
            return secured;
        }
        client_->Resume(std::move(wrapped));
        // What the server said before the handshake may have been forged; ask again.
        capabilities_.clear();
        if (auto caps = Run(Command("CAPABILITY")); !caps) return std::move(caps).TakeError();
    }
    if (!preauth) {
        if (auto login = Login(); !login) return login;
    }
    logged_in_ = true;

    if (!spec_.folder.empty() && (options & OP_HALFOPEN) == 0) {
        return Select(spec_.folder, (options & OP_READONLY) != 0);
    }
    return {};
}

Status Stream::Login() {
    // Credentials cross the network in clear only to this machine, or when the account says so.
    if (!secure_ && !loopback_ && !parameters_.clear_credentials) {
        return Error{"Server " + peer() +
                     " offers no TLS (STARTTLS): the password is not sent in clear"};
    }
    const bool plain_mechanism = HasCapability("AUTH=PLAIN");
    if (HasCapability("LOGINDISABLED") && !plain_mechanism) {
        return Error{"Server " + peer() + " accepts no login on this connection (LOGINDISABLED)" +
                     (secure_ ? "" : "; it needs TLS")};
    }
    mm_login_t callback = RegisteredCallbacks().login;
    if (callback == nullptr) return Error{"No login callback registered"};

    CCNETMBX mb{};
    mb.host = canonical_host_.c_str();
    mb.orighost = spec_.host.c_str();
    mb.user = spec_.user.c_str();
    mb.authuser = spec_.user.c_str();
    mb.mailbox = spec_.folder.c_str();
    mb.port = spec_.port;
    mb.ssl = spec_.ssl ? 1 : 0;
    mb.novalidate_cert = spec_.novalidate_cert ? 1 : 0;

    char user[CC_MAXUSER] = {};
    char password[CC_MAXPASSWORD] = {};
    CopyBounded(user, sizeof user, spec_.user);
    callback(&mb, user, password, 1);
    user[sizeof user - 1] = '\0';
    password[sizeof password - 1] = '\0';
    if (user[0] == '\0') {
        OPENSSL_cleanse(password, sizeof password);
        return Error{"Login to " + peer() + " cancelled"};
    }

    std::string secret(password);
    OPENSSL_cleanse(password, sizeof password);
    Status authenticated = Authenticate(user, secret);
    OPENSSL_cleanse(secret.data(), secret.size());
    OPENSSL_cleanse(user, sizeof user);
    return authenticated;
}

Status Stream::Authenticate(const std::string& user, const std::string& password) {
    Command command("LOGIN");
    // AUTHENTICATE PLAIN over TLS, or where LOGIN is disabled; LOGIN otherwise.
    const bool plain_mechanism = HasCapability("AUTH=PLAIN");
    if (plain_mechanism && (secure_ || HasCapability("LOGINDISABLED"))) {
        std::string message;
        message += '\0';
        message += user;
        message += '\0';
        message += password;
        std::string encoded = Base64(message);
        OPENSSL_cleanse(message.data(), message.size());
        command = Command("AUTHENTICATE");
        command.Sensitive().Raw("PLAIN");
        if (HasCapability("SASL-IR")) {
            command.Raw(encoded.empty() ? "=" : encoded);
        } else {
            command.ContinuationLine(encoded);
        }
        OPENSSL_cleanse(encoded.data(), encoded.size());
    } else {
        command.Sensitive().Astring(user).Astring(password);
    }
    auto done = Run(command);
    if (!done) return std::move(done).TakeError();
    // Servers often announce more once the user is known.
    bool announced = false;
    for (const Value& v : done.value().code)
        announced = announced || v.IsAtom("CAPABILITY");
    if (!announced) {
        capabilities_.clear();
        if (auto caps = Run(Command("CAPABILITY")); !caps) return std::move(caps).TakeError();
    }
    return {};
}

Status Stream::Select(const std::string& folder, bool read_only) {
    cache_.Reset(0);
    texts_.clear();
    uid_validity_ = 0;
    selected_ = false;
    read_only_ = read_only;
    mailbox_ = CanonicalMailbox(spec_, "");
    auto done = Run(Command(read_only ? "EXAMINE" : "SELECT").Astring(folder));
    if (!done) {
        cache_.Reset(0);
        uid_validity_ = 0;
        return std::move(done).TakeError();
    }
    selected_ = true;
    selected_folder_ = folder;
    mailbox_ = CanonicalMailbox(spec_, folder);
    return {};
}

Status Stream::Close(bool expunge) {
    Status result;
    if (client_ && client_->connected()) {
        if (expunge && selected_ && !read_only_) {
            if (auto closed = Run(Command("CLOSE")); !closed)
                result = std::move(closed).TakeError();
        }
        if (client_->connected()) {
            // The server says BYE and hangs up; nothing it answers changes anything now.
            (void)client_->Execute(Command("LOGOUT"), [](const Response&) {});
        }
    }
    client_.reset();
    selected_ = false;
    return result;
}

Result<ImapClient::Completion> Stream::Run(const Command& command, const Specific& specific) {
    if (!client_ || !client_->connected()) return Error{"Not connected to " + peer()};
    auto done = client_->Execute(command,
                                 [&](const Response& response) { OnUntagged(response, specific); });
    if (!done) {
        selected_ = false;
        return done;
    }
    HandleCode(done.value().code);
    if (done.value().status != ResponseStatus::Ok) return Refused(done.value(), command);
    return done;
}

void Stream::HandleCode(const std::vector<Value>& code) {
    if (code.empty() || !code.front().IsAtom()) return;
    const Value& name = code.front();
    if (name.IsAtom("CAPABILITY")) {
        std::vector<std::string> names;
        for (size_t i = 1; i < code.size(); ++i)
            names.push_back(code[i].text);
        SetCapabilities(names);
    } else if (name.IsAtom("UIDVALIDITY") && code.size() >= 2) {
        if (auto n = ParseNumber32(code[1])) uid_validity_ = *n;
    } else if (name.IsAtom("READ-ONLY")) {
        read_only_ = true;
    } else if (name.IsAtom("READ-WRITE")) {
        read_only_ = false;
    }
}

void Stream::SetCapabilities(const std::vector<std::string>& names) {
    capabilities_.clear();
    for (const std::string& name : names)
        capabilities_.insert(Upper(name));
    if (client_) client_->set_literal_plus(HasCapability("LITERAL+"));
}

bool Stream::HasCapability(const char* name) const {
    return capabilities_.count(name) != 0;
}

void Stream::OnUntagged(const Response& response, const Specific& specific) {
    auto decoded = DecodeUntagged(response);
    if (!decoded) {
        Log(peer() + ": " + decoded.error() + " ignored", CC_LOG_WARN);
        return;
    }
    const Callbacks& callbacks = RegisteredCallbacks();
    Untagged& untagged = decoded.value();
    std::visit(Overloaded{
                   [&](const StatusData& s) {
                       HandleCode(s.code);
                       if (callbacks.notify == nullptr || s.status == ResponseStatus::Bye) return;
                       // An OK that only carries a code the library consumed is no news for anyone.
                       const bool alert = !s.code.empty() && s.code.front().IsAtom("ALERT");
                       if (s.status == ResponseStatus::Ok && !s.code.empty() && !alert) return;
                       const long level = s.status == ResponseStatus::Bad  ? CC_LOG_ERROR
                                          : s.status == ResponseStatus::No ? CC_LOG_WARN
                                                                           : CC_LOG_INFO;
                       if (!s.text.empty()) callbacks.notify(handle_, s.text.c_str(), level);
                   },
                   [&](const CapabilityData& c) { SetCapabilities(c.names); },
                   [&](const ExistsData& e) {
                       cache_.SetCount(e.count);
                       if (callbacks.exists != nullptr) callbacks.exists(handle_, e.count);
                   },
                   [&](const ExpungeData& e) {
                       if (cache_.Expunge(e.number) && callbacks.expunged != nullptr) {
                           callbacks.expunged(handle_, e.number);
                       }
                   },
                   [&](const FetchData& f) {
                       if (f.uid) cache_.SetUid(f.number, *f.uid);
                       if (f.flags) cache_.SetFlags(f.number, *f.flags);
                   },
                   [](const auto&) {},
               },
               untagged);
    if (specific) specific(untagged);
}

Result<std::string> Stream::ServerName(const std::string& argument) const {
    return ServerMailboxName(argument, spec_);
}

Status Stream::RequireSelected() const {
    if (!selected_) return Error{"No folder selected on " + peer()};
    return {};
}

Status Stream::RequireGroupWare() const {
    if (!HasCapability("XGROUPWARE")) {
        return Error{"Server " + peer() + " does not support GroupWare commands"};
    }
    return {};
}

Status Stream::Ping() {
    auto done = Run(Command("NOOP"));
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::List(const std::string& reference, const std::string& pattern) {
    auto done = Run(Command("LIST").Astring(reference).Astring(pattern), [&](Untagged& u) {
        const auto* list = std::get_if<ListData>(&u);
        mm_list_t callback = RegisteredCallbacks().list;
        if (list == nullptr || list->lsub || callback == nullptr) return;
        if (!UsableName(list->mailbox)) {
            Log("Server " + peer() + " listed a mailbox name with control characters; ignored",
                CC_LOG_WARN);
            return;
        }
        callback(handle_, static_cast<unsigned char>(list->delimiter), list->mailbox.c_str(),
                 AttributeBits(list->attributes));
    });
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::Create(const std::string& mailbox) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto done = Run(Command("CREATE").Astring(name.value()));
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::Rename(const std::string& old_name, const std::string& new_name) {
    auto from = ServerName(old_name);
    if (!from) return std::move(from).TakeError();
    auto to = ServerName(new_name);
    if (!to) return std::move(to).TakeError();
    auto done = Run(Command("RENAME").Astring(from.value()).Astring(to.value()));
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::Delete(const std::string& mailbox) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto done = Run(Command("DELETE").Astring(name.value()));
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::MailboxStatus(const std::string& mailbox) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    Command command("STATUS");
    command.Astring(name.value()).Raw("(MESSAGES RECENT UNSEEN UIDNEXT UIDVALIDITY)");
    auto done = Run(command, [&](Untagged& u) {
        const auto* status = std::get_if<MailboxStatusData>(&u);
        mm_status_t callback = RegisteredCallbacks().status;
        if (status == nullptr || callback == nullptr) return;
        CCSTATUS record{};
        static const std::pair<const char*, long> kItems[] = {
            {"MESSAGES", CC_STATUS_MESSAGES},
            {"RECENT", CC_STATUS_RECENT},
            {"UNSEEN", CC_STATUS_UNSEEN},
            {"UIDNEXT", CC_STATUS_UIDNEXT},
            {"UIDVALIDITY", CC_STATUS_UIDVALIDITY}};
        unsigned long* fields[] = {&record.messages, &record.recent, &record.unseen,
                                   &record.uidnext, &record.uidvalidity};
        for (const auto& [item, value] : status->items) {
            for (size_t i = 0; i < 5; ++i) {
                if (item == kItems[i].first) {
                    *fields[i] = static_cast<unsigned long>(value);
                    record.flags |= kItems[i].second;
                }
            }
        }
        callback(handle_, status->mailbox.c_str(), &record);
    });
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::GetAcl(const std::string& mailbox) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto done = Run(Command("GETACL").Astring(name.value()), [&](Untagged& u) {
        const auto* acl = std::get_if<AclData>(&u);
        cc_acl_t handler = parameters_.acl ? parameters_.acl : DefaultParameters().acl;
        if (acl == nullptr || handler == nullptr) return;
        std::vector<CCACLLIST> nodes(acl->entries.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].identifier = acl->entries[i].first.c_str();
            nodes[i].rights = acl->entries[i].second.c_str();
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        }
        handler(handle_, acl->mailbox.c_str(), nodes.empty() ? nullptr : nodes.data());
    });
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::MyRights(const std::string& mailbox) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto done = Run(Command("MYRIGHTS").Astring(name.value()), [&](Untagged& u) {
        const auto* rights = std::get_if<MyRightsData>(&u);
        cc_myrights_t handler =
            parameters_.myrights ? parameters_.myrights : DefaultParameters().myrights;
        if (rights == nullptr || handler == nullptr) return;
        handler(handle_, rights->mailbox.c_str(), rights->rights.c_str());
    });
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::SetAcl(const std::string& mailbox, const std::string& identifier,
                      const std::string& rights) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto done = Run(Command("SETACL").Astring(name.value()).Astring(identifier).Astring(rights));
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::DeleteAcl(const std::string& mailbox, const std::string& identifier) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto done = Run(Command("DELETEACL").Astring(name.value()).Astring(identifier));
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::Flag(const std::string& sequence, const std::string& flags, long options) {
    if (auto selected = RequireSelected(); !selected) return selected;
    auto set = ParseSequenceSet(sequence);
    if (!set) return std::move(set).TakeError();
    auto list = ParseFlagList(flags);
    if (!list) return std::move(list).TakeError();
    if (list.value().empty()) return {};
    const bool by_uid = (options & ST_UID) != 0;
    const bool add = (options & ST_SET) != 0;
    const bool silent = (options & ST_SILENT) != 0;
    std::string item = add ? "+FLAGS" : "-FLAGS";
    if (silent) item += ".SILENT";
    Command command(by_uid ? "UID STORE" : "STORE");
    command.Raw(set.value().ToString()).Raw(item).Raw(FormatFlagList(list.value()));
    auto done = Run(command);
    if (!done) return std::move(done).TakeError();
    if (silent) cache_.ChangeFlags(set.value(), by_uid, list.value(), add);
    return {};
}

Status Stream::FetchFlags(const std::string& sequence, long options) {
    if (auto selected = RequireSelected(); !selected) return selected;
    auto set = ParseSequenceSet(sequence);
    if (!set) return std::move(set).TakeError();
    if (cache_.count() == 0) return {};  // nothing to fetch; "1:*" would be an error
    Command command((options & ST_UID) != 0 ? "UID FETCH" : "FETCH");
    command.Raw(set.value().ToString()).Raw("(UID FLAGS)");
    auto done = Run(command);
    if (!done) return std::move(done).TakeError();
    return {};
}

CCELT* Stream::Elt(unsigned long msgno) {
    if (msgno > UINT32_MAX) return nullptr;
    return cache_.Get(static_cast<uint32_t>(msgno));
}

Result<std::pair<char*, size_t>> Stream::FetchBody(unsigned long number, const std::string& section,
                                                   long options) {
    if (auto selected = RequireSelected(); !selected) return std::move(selected).TakeError();
    const bool by_uid = (options & FT_UID) != 0;
    if (number == 0 || number > UINT32_MAX) {
        return Error{"Invalid message " + std::string(by_uid ? "UID " : "number ") +
                     std::to_string(number)};
    }
    auto part = ParseSection(section);
    if (!part) return std::move(part).TakeError();
    const std::string wanted = "BODY[" + part.value() + "]";
    Command command(by_uid ? "UID FETCH" : "FETCH");
    command.Raw(std::to_string(number))
        .Raw(std::string((options & FT_PEEK) != 0 ? "BODY.PEEK[" : "BODY[") + part.value() + "]");
    std::optional<std::string> body;
    uint64_t dropped = 0;
    auto done = Run(command, [&](Untagged& u) {
        auto* fetch = std::get_if<FetchData>(&u);
        if (fetch == nullptr) return;
        const bool ours = by_uid ? fetch->uid == number : fetch->number == number;
        if (!ours) return;
        for (FetchData::Section& s : fetch->sections) {
            if (s.name != wanted) continue;
            body = s.text ? std::move(*s.text) : std::string();
            dropped = s.dropped;
        }
    });
    if (!done) return std::move(done).TakeError();
    if (dropped != 0) {
        // The bytes were read past, so the connection is still good: the caller may skip this
        // message and go on with the others.
        return Error{"Message " + std::string(by_uid ? "with UID " : "") + std::to_string(number) +
                     " in " + mailbox_ + " has " + std::to_string(dropped) +
                     " bytes, more than the limit of " + std::to_string(parameters_.max_literal) +
                     "; not fetched"};
    }
    if (!body) {
        return Error{"No message " + std::string(by_uid ? "with UID " : "") +
                     std::to_string(number) + " in " + mailbox_};
    }
    const cc_gets_t gets = parameters_.gets ? parameters_.gets : DefaultParameters().gets;
    if (gets != nullptr) {
        gets(handle_, body->data(), body->size());
        static char empty[1] = "";
        return std::pair<char*, size_t>(empty, 0);
    }
    texts_.push_back(std::move(*body));
    return std::pair<char*, size_t>(texts_.back().data(), texts_.back().size());
}

void Stream::Gc(long options) {
    if ((options & GC_TEXTS) != 0) texts_.clear();
}

Result<uint32_t> Stream::Append(const std::string& mailbox, const std::string& flags,
                                const std::string& date, const std::string& text) {
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    auto list = ParseFlagList(flags);
    if (!list) return std::move(list).TakeError();
    Command command("APPEND");
    command.Astring(name.value());
    if (!list.value().empty()) command.Raw(FormatFlagList(list.value()));
    if (!date.empty()) {
        auto when = ToImapDateTime(date);
        if (!when) return std::move(when).TakeError();
        command.Raw("\"" + when.value() + "\"");
    }
    command.Literal(text);
    auto done = Run(command);
    if (!done) return std::move(done).TakeError();
    const std::vector<Value>& code = done.value().code;
    if (code.size() == 3 && code[0].IsAtom("APPENDUID")) {
        // A UID is only meaningful in the folder's current UIDVALIDITY; another one would be
        // recorded against the wrong message.
        const auto validity = ParseNumber32(code[1]);
        if (selected_ && name.value() == selected_folder_ && uid_validity_ != 0 &&
            validity != uid_validity_) {
            return Error{"Server " + peer() + " reported the appended message under UIDVALIDITY " +
                         (validity ? std::to_string(*validity) : std::string("?")) +
                         ", not the folder's " + std::to_string(uid_validity_)};
        }
        if (auto uid = ParseNumber32(code[2]); uid && *uid != 0) return *uid;
        return Error{"Server " + peer() + " did not report the UID of the appended message"};
    }
    // Taken but not numbered (no UIDPLUS, or a server that left the code out): the caller learns
    // UID 0 and must not take it for a failure to append.
    return uint32_t{0};
}

Status Stream::GwInit(char* version, char* challenge) {
    if (auto gw = RequireGroupWare(); !gw) return gw;
    const std::string client_version(version, strnlen(version, 16));
    const std::string challenge_text(challenge, strnlen(challenge, 32));
    std::optional<GwInitData> answer;
    auto done =
        Run(Command("XGWINIT").Astring(client_version).Astring(challenge_text), [&](Untagged& u) {
            if (auto* init = std::get_if<GwInitData>(&u)) answer = std::move(*init);
        });
    if (!done) return std::move(done).TakeError();
    if (!answer) return Error{"Server " + peer() + " sent no XGWINIT answer"};
    if (answer->proof.size() > 31) return Error{"Server " + peer() + " sent an overlong proof"};
    std::memset(version, 0, 16);
    std::memcpy(version, answer->version.data(), std::min<size_t>(16, answer->version.size()));
    std::memset(challenge, 0, 32);
    std::memcpy(challenge, answer->proof.data(), answer->proof.size());
    return {};
}

Status Stream::GwList(const std::string& reference, const std::string& pattern) {
    if (auto gw = RequireGroupWare(); !gw) return gw;
    auto done = Run(Command("XGWLIST").Astring(reference).Astring(pattern), [&](Untagged& u) {
        const auto* folder = std::get_if<GwListData>(&u);
        mm_gwfolder_t callback = RegisteredCallbacks().gwfolder;
        if (folder == nullptr || callback == nullptr) return;
        if (!UsableName(folder->mailbox)) {
            Log("Server " + peer() + " listed a mailbox name with control characters; ignored",
                CC_LOG_WARN);
            return;
        }
        const std::string folder_class = folder->folder_class.value_or("");
        callback(handle_, static_cast<unsigned char>(folder->delimiter), folder->mailbox.c_str(),
                 folder_class.c_str(), AttributeBits(folder->attributes));
    });
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::GwCreate(const std::string& mailbox, const std::string& folder_class) {
    if (auto gw = RequireGroupWare(); !gw) return gw;
    auto name = ServerName(mailbox);
    if (!name) return std::move(name).TakeError();
    Command command("XGWCREATE");
    command.Astring(name.value());
    if (!folder_class.empty()) command.Astring(folder_class);
    auto done = Run(command);
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::GwUserList() {
    if (auto gw = RequireGroupWare(); !gw) return gw;
    auto done = Run(Command("XGWUSERLIST"), [&](Untagged& u) {
        const auto* user = std::get_if<GwUserData>(&u);
        mm_user_t callback = RegisteredCallbacks().user;
        if (user == nullptr || callback == nullptr) return;
        callback(handle_, user->login.c_str(), user->full_name.c_str());
    });
    if (!done) return std::move(done).TakeError();
    return {};
}

Status Stream::Swaplet() {
    if (auto gw = RequireGroupWare(); !gw) return gw;
    std::optional<SwapletData> delivery;
    auto done = Run(Command("XSWAPLET"), [&](Untagged& u) {
        if (auto* swaplet = std::get_if<SwapletData>(&u)) delivery = std::move(*swaplet);
    });
    if (!done) return std::move(done).TakeError();
    if (!delivery) return Error{"Server " + peer() + " sent no installer"};
    signature_ = std::move(delivery->signature);
    has_signature_ = true;
    if (mm_installer_t callback = RegisteredCallbacks().installer) {
        callback(handle_, reinterpret_cast<const unsigned char*>(delivery->installer.data()),
                 delivery->installer.size());
    }
    return {};
}

}  // namespace cclient
