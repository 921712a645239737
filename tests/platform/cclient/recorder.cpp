#include "tests/platform/cclient/recorder.h"

#include <cstdio>
#include <cstring>

namespace cclient::test {
namespace {

std::string Hex(long bits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", bits);
    return buf;
}

std::string Delimiter(int delimiter) {
    return delimiter == 0 ? std::string("NIL") : std::string(1, static_cast<char>(delimiter));
}

void OnLogin(const CCNETMBX* mb, char* user, char* password, long trial) {
    Recorder& r = Recorded();
    r.logins.push_back(std::string(mb->host) + " " + mb->orighost + " " + mb->user + " " +
                       std::to_string(mb->port) + " " + std::to_string(mb->ssl) + " trial " +
                       std::to_string(trial));
    std::snprintf(user, CC_MAXUSER, "%s", r.user.c_str());
    std::snprintf(password, CC_MAXPASSWORD, "%s", r.password.c_str());
}

void OnNotify(CCSTREAM*, const char* text, long level) {
    Recorded().events.push_back("notify " + std::to_string(level) + " " + text);
}

void OnExists(CCSTREAM*, unsigned long number) {
    Recorded().events.push_back("exists " + std::to_string(number));
}

void OnExpunged(CCSTREAM*, unsigned long number) {
    Recorded().events.push_back("expunged " + std::to_string(number));
}

void OnList(CCSTREAM*, int delimiter, const char* name, long attributes) {
    Recorded().events.push_back("list " + Delimiter(delimiter) + " " + name + " " +
                                Hex(attributes));
}

void OnGwFolder(CCSTREAM*, int delimiter, const char* name, const char* folder_class,
                long attributes) {
    Recorded().events.push_back("gwfolder " + Delimiter(delimiter) + " " + name + " " +
                                (*folder_class ? folder_class : "-") + " " + Hex(attributes));
}

void OnInstaller(CCSTREAM*, const unsigned char* data, unsigned long length) {
    Recorder& r = Recorded();
    r.installer.assign(reinterpret_cast<const char*>(data), length);
    r.events.push_back("installer " + std::to_string(length));
}

void OnUser(CCSTREAM*, const char* login, const char* full_name) {
    Recorded().events.push_back(std::string("user ") + login + " (" + full_name + ")");
}

void OnLog(const char* text, long level) {
    if (level == CC_LOG_ERROR) Recorded().errors.push_back(text);
}

void OnStatus(CCSTREAM*, const char* mailbox, const CCSTATUS* s) {
    Recorded().events.push_back("status " + std::string(mailbox) + " flags " + Hex(s->flags) +
                                " messages " + std::to_string(s->messages) + " uidnext " +
                                std::to_string(s->uidnext) + " uidvalidity " +
                                std::to_string(s->uidvalidity));
}

void OnAcl(CCSTREAM*, const char* mailbox, const CCACLLIST* list) {
    std::string line = std::string("acl ") + mailbox;
    for (; list != nullptr; list = list->next) {
        line += std::string(" ") + list->identifier + "=" + list->rights;
    }
    Recorded().events.push_back(line);
}

void OnMyRights(CCSTREAM*, const char* mailbox, const char* rights) {
    Recorded().events.push_back(std::string("myrights ") + mailbox + " " + rights);
}

template <class Fn>
void Register(long index, Fn fn) {
    setup_mm_callbacks(index, reinterpret_cast<mm_callback_t>(fn));
}

}  // namespace

Recorder& Recorded() {
    static Recorder recorder;
    return recorder;
}

void InstallRecorder() {
    Recorded() = Recorder{};
    Register(MM_LOGIN, &OnLogin);
    Register(MM_NOTIFY, &OnNotify);
    Register(MM_EXISTS, &OnExists);
    Register(MM_EXPUNGED, &OnExpunged);
    Register(MM_LIST, &OnList);
    Register(MM_GWFOLDER, &OnGwFolder);
    Register(MM_INSTALLER, &OnInstaller);
    Register(MM_USER, &OnUser);
    Register(MM_LOG, &OnLog);
    Register(MM_STATUS, &OnStatus);
    mail_parameters(nullptr, SET_ACL, reinterpret_cast<void*>(&OnAcl));
    mail_parameters(nullptr, SET_MYRIGHTS, reinterpret_cast<void*>(&OnMyRights));
    mail_parameters(nullptr, SET_GETS, nullptr);
    mail_parameters(nullptr, SET_CLOSEONERROR, nullptr);
    mail_parameters(nullptr, SET_OPENTIMEOUT, reinterpret_cast<void*>(15L));
    mail_parameters(nullptr, SET_READTIMEOUT, reinterpret_cast<void*>(60L));
    mail_parameters(nullptr, SET_MAXLITERAL, reinterpret_cast<void*>(64L << 20));
    mail_parameters(nullptr, SET_COMMANDTIMEOUT, reinterpret_cast<void*>(300L));
    mail_parameters(nullptr, SET_TLSCAFILE, nullptr);
    mail_parameters(nullptr, SET_TLSFINGERPRINT, nullptr);
    mail_parameters(nullptr, SET_CLEARCREDENTIALS, nullptr);
}

std::vector<std::string> EventsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : Recorded().events) {
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
}

}  // namespace cclient::test
