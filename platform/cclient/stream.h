#pragma once

// One open stream: the connection to a server, the selected folder and its message cache, the
// texts handed out by fetches, and the operations behind the C entry points. Operations report
// failures as error texts; the C layer logs them.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/cclient/cclient.h"
#include "platform/cclient/imap_client.h"
#include "platform/cclient/mailbox_spec.h"
#include "platform/cclient/message_cache.h"
#include "platform/cclient/registry.h"
#include "platform/cclient/result.h"
#include "platform/cclient/untagged.h"

namespace cclient {

class Stream {
public:
    Stream(CCSTREAM* handle, MailboxSpec spec, Parameters parameters);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Connects, logs in and, unless `options` has OP_HALFOPEN or the folder is empty, selects
    // the folder. logged_in() tells afterwards whether the failure (if any) came after login.
    Status Open(long options);
    bool logged_in() const { return logged_in_; }
    bool connected() const { return client_ && client_->connected(); }

    // Logs out (expunging first when asked and a folder is selected read-write).
    Status Close(bool expunge);

    Status Ping();

    Status List(const std::string& reference, const std::string& pattern);
    Status Create(const std::string& mailbox);
    Status Rename(const std::string& old_name, const std::string& new_name);
    Status Delete(const std::string& mailbox);
    Status MailboxStatus(const std::string& mailbox);

    Status GetAcl(const std::string& mailbox);
    Status MyRights(const std::string& mailbox);
    Status SetAcl(const std::string& mailbox, const std::string& identifier,
                  const std::string& rights);
    Status DeleteAcl(const std::string& mailbox, const std::string& identifier);

    Status Flag(const std::string& sequence, const std::string& flags, long options);
    Status FetchFlags(const std::string& sequence, long options);
    CCELT* Elt(unsigned long msgno);
    // The fetched text and its size; the text stays valid until Gc(GC_TEXTS) or the end.
    Result<std::pair<char*, size_t>> FetchBody(unsigned long number, const std::string& section,
                                               long options);
    void Gc(long options);
    Result<uint32_t> Append(const std::string& mailbox, const std::string& flags,
                            const std::string& date, const std::string& text);

    Status GwInit(char* version, char* challenge);
    Status GwList(const std::string& reference, const std::string& pattern);
    Status GwCreate(const std::string& mailbox, const std::string& folder_class);
    Status GwUserList();
    Status Swaplet();
    const std::string& swaplet_signature() const { return signature_; }
    bool has_swaplet_signature() const { return has_signature_; }

    unsigned long nmsgs() const { return cache_.count(); }
    unsigned long uid_validity() const { return uid_validity_; }
    bool uidplus() const { return HasCapability("UIDPLUS"); }
    const std::string& mailbox() const { return mailbox_; }
    Parameters& parameters() { return parameters_; }
    // Applies changed timeouts and limits to the live connection.
    void ParametersChanged();

private:
    using Specific = std::function<void(Untagged&)>;

    Result<ImapClient::Completion> Run(const Command& command, const Specific& specific = {});
    void OnUntagged(const Response& response, const Specific& specific);
    void HandleCode(const std::vector<Value>& code);
    void SetCapabilities(const std::vector<std::string>& names);
    bool HasCapability(const char* name) const;
    Status StartTls(std::unique_ptr<Channel>& channel);
    Status Login();
    Status Authenticate(const std::string& user, const std::string& password);
    Status Select(const std::string& folder, bool read_only);
    Result<std::string> ServerName(const std::string& argument) const;
    Status RequireSelected() const;
    Status RequireGroupWare() const;
    std::string peer() const;

    CCSTREAM* handle_;
    MailboxSpec spec_;
    Parameters parameters_;
    std::string canonical_host_;
    bool loopback_ = false;  // the connected address is this machine's own
    bool secure_ = false;    // the connection runs over TLS
    std::unique_ptr<ImapClient> client_;
    std::set<std::string> capabilities_;  // upper case
    bool logged_in_ = false;
    bool selected_ = false;
    bool read_only_ = false;
    uint32_t uid_validity_ = 0;
    std::string mailbox_;
    std::string selected_folder_;  // server name of the selected folder
    MessageCache cache_;
    std::deque<std::string> texts_;
    std::string signature_;
    bool has_signature_ = false;
};

}  // namespace cclient

// The C handle: the stream and nothing else.
struct cc_stream {
    std::unique_ptr<cclient::Stream> impl;
};
