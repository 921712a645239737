#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/cclient/cclient.h"

namespace fernlink {

class TIMAPMailbox;

// The one lock of the IMAP session: every library call and every change of the registry and its
// error list is made with it held. Recursive, because the library calls its event handlers on the
// calling thread and they look objects up in the registry.
std::recursive_mutex& IMAPLock();

// The process-wide registry of live TIMAPMailbox objects (in creation order, not owned), which
// routes the library's events to them, and the error list that the library's error events fill.
// Every member takes IMAPLock itself.
class TIMAPMailboxes {
public:
    // The first registered object whose Host equals (ignoring ASCII case) the request's host or
    // its host before canonicalisation, and whose User equals (ignoring ASCII case) the request's
    // user or its authentication user; null when none.
    TIMAPMailbox* FindByLogin(const CCNETMBX& request) const;
    // The first registered object with an open stream that has the same driver-local pointer as
    // `stream`; null when none.
    TIMAPMailbox* FindByStream(CCSTREAM* stream) const;

    // Empties Errors and resets HasError: what a caller does before a step whose failure it will
    // look at.
    void ClearError();
    // True when an error arrived since the last ClearError.
    bool HasError() const;
    // The error texts since they were last cleared, oldest first.
    std::vector<std::string> Errors() const;
    // The same as one text, each line followed by CR LF.
    std::string ErrorText() const;

    // Used by the session itself: registration, the error event, and Connect clearing the list
    // without touching HasError.
    void Add(TIMAPMailbox* mailbox);
    void Remove(TIMAPMailbox* mailbox);
    const std::vector<TIMAPMailbox*>& Items() const { return items_; }
    void AddError(std::string text);
    void ClearErrorList();

private:
    std::vector<TIMAPMailbox*> items_;
    std::vector<std::string> errors_;
    bool hasError_ = false;
};

// The registry from InitializeIMAP to FinalizeIMAP; null outside that time.
TIMAPMailboxes* IMAPMailboxes();

// Used by InitializeIMAP and FinalizeIMAP (with IMAPLock held): a new empty registry, and freeing
// it. Objects still registered when it is freed are closed and left unregistered.
void CreateIMAPMailboxes();
void FreeIMAPMailboxes();

}  // namespace fernlink
