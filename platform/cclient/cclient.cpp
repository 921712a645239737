// The C entry points. Each one checks its arguments, runs the stream operation, turns a failure
// into one log line at CC_LOG_ERROR and never lets an exception reach the C caller.

#include "platform/cclient/cclient.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "platform/cclient/mailbox_spec.h"
#include "platform/cclient/registry.h"
#include "platform/cclient/stream.h"

using cclient::DefaultParameters;
using cclient::Log;
using cclient::Parameters;
using cclient::RegisteredCallbacks;
using cclient::Status;
using cclient::Stream;

namespace {

void LogError(const std::string& text) {
    Log(text, CC_LOG_ERROR);
}

Stream* Impl(CCSTREAM* stream, const char* call) {
    if (stream == nullptr || !stream->impl) {
        LogError(std::string(call) + ": no stream");
        return nullptr;
    }
    return stream->impl.get();
}

// Runs `body` for a stream call with a nonzero/zero result.
template <class Body>
long Call(const char* call, CCSTREAM* stream, Body&& body) {
    Stream* impl = Impl(stream, call);
    if (impl == nullptr) return 0;
    try {
        Status status = body(*impl);
        if (!status) {
            LogError(status.error());
            return 0;
        }
        return 1;
    } catch (const std::exception& e) {
        LogError(std::string(call) + ": " + e.what());
    } catch (...) {
        LogError(std::string(call) + ": unexpected failure");
    }
    return 0;
}

// A required text argument; none is reported and stops the call.
bool Required(const char* call, const char* text, const char* what) {
    if (text != nullptr) return true;
    LogError(std::string(call) + ": no " + what);
    return false;
}

std::string Optional(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

long AsLong(void* value) {
    return static_cast<long>(reinterpret_cast<intptr_t>(value));
}

void* FromLong(long value) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

template <class Fn>
Fn AsFunction(void* value) {
    return reinterpret_cast<Fn>(value);
}

template <class Fn>
void* FromFunction(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

extern "C" {

long setup_mm_callbacks(long index, mm_callback_t handler) {
    cclient::Callbacks& c = RegisteredCallbacks();
    switch (index) {
        case MM_EXISTS:
            c.exists = reinterpret_cast<mm_exists_t>(handler);
            return 1;
        case MM_EXPUNGED:
            c.expunged = reinterpret_cast<mm_expunged_t>(handler);
            return 1;
        case MM_LIST:
            c.list = reinterpret_cast<mm_list_t>(handler);
            return 1;
        case MM_NOTIFY:
            c.notify = reinterpret_cast<mm_notify_t>(handler);
            return 1;
        case MM_LOG:
            c.log = reinterpret_cast<mm_log_t>(handler);
            return 1;
        case MM_LOGIN:
            c.login = reinterpret_cast<mm_login_t>(handler);
            return 1;
        case MM_STATUS:
            c.status = reinterpret_cast<mm_status_t>(handler);
            return 1;
        case MM_GWFOLDER:
            c.gwfolder = reinterpret_cast<mm_gwfolder_t>(handler);
            return 1;
        case MM_INSTALLER:
            c.installer = reinterpret_cast<mm_installer_t>(handler);
            return 1;
        case MM_USER:
            c.user = reinterpret_cast<mm_user_t>(handler);
            return 1;
        default:
            return 0;
    }
}

void* mail_parameters(CCSTREAM* stream, long function, void* value) {
    Parameters& p =
        stream != nullptr && stream->impl ? stream->impl->parameters() : DefaultParameters();
    auto positive = [&](const char* what) {
        if (AsLong(value) >= 1) return true;
        LogError(std::string("mail_parameters: ") + what + " must be at least 1");
        return false;
    };
    void* result = value;
    switch (function) {
        case SET_CLOSEONERROR:
            DefaultParameters().close_on_error = value != nullptr;
            break;
        case GET_CLOSEONERROR:
            return FromLong(DefaultParameters().close_on_error ? 1 : 0);
        case SET_ACL:
            p.acl = AsFunction<cc_acl_t>(value);
            break;
        case GET_ACL:
            return FromFunction(p.acl);
        case SET_MYRIGHTS:
            p.myrights = AsFunction<cc_myrights_t>(value);
            break;
        case GET_MYRIGHTS:
            return FromFunction(p.myrights);
        case SET_GETS:
            p.gets = AsFunction<cc_gets_t>(value);
            break;
        case GET_GETS:
            return FromFunction(p.gets);
        case SET_OPENTIMEOUT:
            if (!positive("the open timeout")) return nullptr;
            p.open_timeout = AsLong(value);
            break;
        case GET_OPENTIMEOUT:
            return FromLong(p.open_timeout);
        case SET_READTIMEOUT:
            if (!positive("the read timeout")) return nullptr;
            p.read_timeout = AsLong(value);
            break;
        case GET_READTIMEOUT:
            return FromLong(p.read_timeout);
        case SET_MAXLITERAL:
            if (!positive("the literal limit")) return nullptr;
            p.max_literal = static_cast<size_t>(AsLong(value));
            break;
        case GET_MAXLITERAL:
            return FromLong(static_cast<long>(p.max_literal));
        case SET_COMMANDTIMEOUT:
            if (!positive("the command timeout")) return nullptr;
            p.command_timeout = AsLong(value);
            break;
        case GET_COMMANDTIMEOUT:
            return FromLong(p.command_timeout);
        case SET_TLSCAFILE:
            p.tls_ca_file = Optional(static_cast<const char*>(value));
            break;
        case GET_TLSCAFILE:
            return const_cast<char*>(p.tls_ca_file.c_str());
        case SET_TLSFINGERPRINT:
            p.tls_fingerprint = Optional(static_cast<const char*>(value));
            break;
        case GET_TLSFINGERPRINT:
            return const_cast<char*>(p.tls_fingerprint.c_str());
        case SET_CLEARCREDENTIALS:
            p.clear_credentials = value != nullptr;
            break;
        case GET_CLEARCREDENTIALS:
            return FromLong(p.clear_credentials ? 1 : 0);
        default:
            LogError("mail_parameters: unknown function " + std::to_string(function));
            return nullptr;
    }
    if (stream != nullptr && stream->impl) stream->impl->ParametersChanged();
    return result;
}

CCSTREAM* mail_open(CCSTREAM* stream, const char* mailbox, long options) {
    if (stream != nullptr) mail_close_full(stream, 0);
    if (!Required("mail_open", mailbox, "mailbox")) return nullptr;
    try {
        auto spec = cclient::ParseMailboxSpec(mailbox);
        if (!spec) {
            LogError(spec.error());
            return nullptr;
        }
        auto handle = std::make_unique<cc_stream>();
        handle->impl =
            std::make_unique<Stream>(handle.get(), std::move(spec).value(), DefaultParameters());
        Status opened = handle->impl->Open(options);
        if (!opened) {
            LogError(opened.error());
            // Without close-on-error a stream that got as far as the login, and still has its
            // connection, stays usable half-open.
            if (!handle->impl->logged_in() || !handle->impl->connected() ||
                DefaultParameters().close_on_error) {
                (void)handle->impl->Close(false);
                return nullptr;
            }
        }
        return handle.release();
    } catch (const std::exception& e) {
        LogError(std::string("mail_open: ") + e.what());
    } catch (...) {
        LogError("mail_open: unexpected failure");
    }
    return nullptr;
}

CCSTREAM* mail_close_full(CCSTREAM* stream, long options) {
    if (stream == nullptr) return nullptr;
    std::unique_ptr<cc_stream> owned(stream);
    if (owned->impl) {
        try {
            Status closed = owned->impl->Close((options & CL_EXPUNGE) != 0);
            if (!closed) LogError(closed.error());
        } catch (const std::exception& e) {
            LogError(std::string("mail_close_full: ") + e.what());
        } catch (...) {
            LogError("mail_close_full: unexpected failure");
        }
    }
    return nullptr;
}

long mail_ping(CCSTREAM* stream) {
    return Call("mail_ping", stream, [&](Stream& s) { return s.Ping(); });
}

unsigned long mail_stream_nmsgs(CCSTREAM* stream) {
    return stream != nullptr && stream->impl ? stream->impl->nmsgs() : 0;
}

unsigned long mail_stream_uid_validity(CCSTREAM* stream) {
    return stream != nullptr && stream->impl ? stream->impl->uid_validity() : 0;
}

long mail_stream_uidplus(CCSTREAM* stream) {
    return stream != nullptr && stream->impl && stream->impl->uidplus() ? 1 : 0;
}

const char* mail_stream_mailbox(CCSTREAM* stream) {
    return stream != nullptr && stream->impl ? stream->impl->mailbox().c_str() : "";
}

void* mail_stream_local(CCSTREAM* stream) {
    return stream != nullptr ? stream->impl.get() : nullptr;
}

long mail_list(CCSTREAM* stream, const char* reference, const char* pattern) {
    if (!Required("mail_list", pattern, "pattern")) return 0;
    return Call("mail_list", stream,
                [&](Stream& s) { return s.List(Optional(reference), pattern); });
}

long mail_create(CCSTREAM* stream, const char* mailbox) {
    if (!Required("mail_create", mailbox, "mailbox")) return 0;
    return Call("mail_create", stream, [&](Stream& s) { return s.Create(mailbox); });
}

long mail_rename(CCSTREAM* stream, const char* old_name, const char* new_name) {
    if (!Required("mail_rename", old_name, "mailbox") ||
        !Required("mail_rename", new_name, "new name")) {
        return 0;
    }
    return Call("mail_rename", stream, [&](Stream& s) { return s.Rename(old_name, new_name); });
}

long mail_delete(CCSTREAM* stream, const char* mailbox) {
    if (!Required("mail_delete", mailbox, "mailbox")) return 0;
    return Call("mail_delete", stream, [&](Stream& s) { return s.Delete(mailbox); });
}

long mail_status(CCSTREAM* stream, const char* mailbox) {
    if (!Required("mail_status", mailbox, "mailbox")) return 0;
    return Call("mail_status", stream, [&](Stream& s) { return s.MailboxStatus(mailbox); });
}

long imap_getacl(CCSTREAM* stream, const char* mailbox) {
    if (!Required("imap_getacl", mailbox, "mailbox")) return 0;
    return Call("imap_getacl", stream, [&](Stream& s) { return s.GetAcl(mailbox); });
}

long imap_myrights(CCSTREAM* stream, const char* mailbox) {
    if (!Required("imap_myrights", mailbox, "mailbox")) return 0;
    return Call("imap_myrights", stream, [&](Stream& s) { return s.MyRights(mailbox); });
}

long imap_setacl(CCSTREAM* stream, const char* mailbox, const char* identifier,
                 const char* rights) {
    if (!Required("imap_setacl", mailbox, "mailbox") ||
        !Required("imap_setacl", identifier, "identifier") ||
        !Required("imap_setacl", rights, "rights")) {
        return 0;
    }
    return Call("imap_setacl", stream,
                [&](Stream& s) { return s.SetAcl(mailbox, identifier, rights); });
}

long imap_deleteacl(CCSTREAM* stream, const char* mailbox, const char* identifier) {
    if (!Required("imap_deleteacl", mailbox, "mailbox") ||
        !Required("imap_deleteacl", identifier, "identifier")) {
        return 0;
    }
    return Call("imap_deleteacl", stream,
                [&](Stream& s) { return s.DeleteAcl(mailbox, identifier); });
}

long mail_flag(CCSTREAM* stream, const char* sequence, const char* flags, long options) {
    if (!Required("mail_flag", sequence, "sequence")) return 0;
    return Call("mail_flag", stream,
                [&](Stream& s) { return s.Flag(sequence, Optional(flags), options); });
}

long mail_fetch_flags(CCSTREAM* stream, const char* sequence, long options) {
    if (!Required("mail_fetch_flags", sequence, "sequence")) return 0;
    return Call("mail_fetch_flags", stream,
                [&](Stream& s) { return s.FetchFlags(sequence, options); });
}

CCELT* mail_elt(CCSTREAM* stream, unsigned long msgno) {
    return stream != nullptr && stream->impl ? stream->impl->Elt(msgno) : nullptr;
}

char* mail_fetch_body(CCSTREAM* stream, unsigned long number, const char* section,
                      unsigned long* length, long options) {
    if (length != nullptr) *length = 0;
    char* text = nullptr;
    Call("mail_fetch_body", stream, [&](Stream& s) -> Status {
        auto body = s.FetchBody(number, Optional(section), options);
        if (!body) return std::move(body).TakeError();
        text = body.value().first;
        if (length != nullptr) *length = body.value().second;
        return {};
    });
    return text;
}

void mail_gc(CCSTREAM* stream, long options) {
    if (stream != nullptr && stream->impl) stream->impl->Gc(options);
}

unsigned long mail_append_put(CCSTREAM* stream, const char* mailbox, const char* flags,
                              const char* date, const char* text, unsigned long length) {
    if (!Required("mail_append_put", mailbox, "mailbox") ||
        !Required("mail_append_put", text, "message text")) {
        return 0;
    }
    unsigned long uid = 0;
    Call("mail_append_put", stream, [&](Stream& s) -> Status {
        auto appended =
            s.Append(mailbox, Optional(flags), Optional(date), std::string(text, length));
        if (!appended) return std::move(appended).TakeError();
        uid = appended.value();
        return {};
    });
    return uid;
}

long mail_gwinit(CCSTREAM* stream, char* version, char* challenge) {
    if (version == nullptr || challenge == nullptr) {
        LogError("mail_gwinit: no version or challenge buffer");
        return 0;
    }
    return Call("mail_gwinit", stream, [&](Stream& s) { return s.GwInit(version, challenge); });
}

long mail_gwlist(CCSTREAM* stream, const char* reference, const char* pattern) {
    if (!Required("mail_gwlist", pattern, "pattern")) return 0;
    return Call("mail_gwlist", stream,
                [&](Stream& s) { return s.GwList(Optional(reference), pattern); });
}

long mail_gwcreate(CCSTREAM* stream, const char* mailbox, const char* folder_class) {
    if (!Required("mail_gwcreate", mailbox, "mailbox")) return 0;
    return Call("mail_gwcreate", stream,
                [&](Stream& s) { return s.GwCreate(mailbox, Optional(folder_class)); });
}

long mail_gwuserlist(CCSTREAM* stream) {
    return Call("mail_gwuserlist", stream, [&](Stream& s) { return s.GwUserList(); });
}

long mail_swaplet(CCSTREAM* stream) {
    return Call("mail_swaplet", stream, [&](Stream& s) { return s.Swaplet(); });
}

const unsigned char* mail_swaplet_signature(CCSTREAM* stream, unsigned long* length) {
    if (length != nullptr) *length = 0;
    if (stream == nullptr || !stream->impl || !stream->impl->has_swaplet_signature()) {
        return nullptr;
    }
    const std::string& signature = stream->impl->swaplet_signature();
    if (length != nullptr) *length = signature.size();
    return reinterpret_cast<const unsigned char*>(signature.data());
}

}  // extern "C"
