/*
 * Keeps a sync log stream in the form EncodeSyncLog produces while writing only the bytes that
 * differ. Open finds or creates the log attachment and opens its binary data as a stream. It reads
 * that stream whole and parses it into the stored entries, their start offsets and the end of the
 * used bytes. Write and Append run their stream writes inside Store, which reverts the stream on
 * failure. They then commit, update stored_, offsets_ and end_ to match, and save the attachment
 * and the message. A stream that was not canonical when opened, a failed revert or a failed commit
 * sets rewriteAll_, and the next call then goes through RewriteAll, which truncates the stream and
 * writes it whole.
 */
#include "fernlink/sync/uSyncLogWriter.h"

#include <exception>
#include <limits>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/sync/uSyncLogStream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;

namespace {

// Encodes the entries from index `from` on, back to back and without the count; with `from` equal
// to the list size the result is empty.
std::vector<std::uint8_t> EncodeEntries(const TSyncEntries& list, std::size_t from) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = from; i < list.size(); ++i)
        AppendSyncEntry(bytes, list[i]);
    return bytes;
}

}  // namespace

std::unique_ptr<TSyncLogWriter> TSyncLogWriter::Open(IMessage* message) {
    try {
        auto attach = syncstate::OpenSyncLogAttachment(message, true);
        if (!attach) return nullptr;
        com::Ptr<com::IUnknown> object;
        HRESULT hr =
            attach->OpenProperty(PR_ATTACH_DATA_BIN, com::IID_IStream, 0, MAPI_MODIFY, object);
        // The attachment has no data property yet, so it is opened again with MAPI_CREATE.
        if (hr == MAPI_E_NOT_FOUND) {
            hr = attach->OpenProperty(PR_ATTACH_DATA_BIN, com::IID_IStream, 0,
                                      MAPI_CREATE | MAPI_MODIFY, object);
        }
        if (hr != S_OK) return nullptr;
        auto stream = object.As<com::IStream>();
        if (!stream) return nullptr;
        auto bytes = syncstate::ReadWholeStream(stream.get());
        if (!bytes) return nullptr;
        return std::unique_ptr<TSyncLogWriter>(
            new TSyncLogWriter(com::Ptr<IMessage>(message), std::move(attach), std::move(stream),
                               ParseSyncLog(*bytes)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// rewriteAll_ starts true when the parsed bytes are not canonical, so the first write replaces
// them instead of patching at offsets taken from them.
TSyncLogWriter::TSyncLogWriter(com::Ptr<IMessage> message, com::Ptr<IAttach> attach,
                               com::Ptr<com::IStream> stream, TSyncLogContent content)
    : message_(std::move(message)),
      attach_(std::move(attach)),
      stream_(std::move(stream)),
      stored_(std::move(content.Entries)),
      offsets_(content.Offsets.begin(), content.Offsets.end()),
      end_(content.Used),
      rewriteAll_(!content.Canonical),
      damaged_(content.Damaged) {}

TSyncLogWriter::~TSyncLogWriter() = default;

template <class WriteFn>
bool TSyncLogWriter::Store(WriteFn&& write) {
    std::string failure;
    try {
        // An exception from the write lambda is handled like a failed HRESULT.
        const HRESULT hr = write();
        if (com::Failed(hr)) failure = com::HResultName(hr);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        // Back to the last committed bytes, which are what stored_ describes; when even that
        // fails, the next write starts from scratch.
        if (stream_->Revert() != S_OK) rewriteAll_ = true;
        LogMessage("Could not write the sync log (" + failure + "), previous log kept");
        return false;
    }
    return true;
}

bool TSyncLogWriter::RewriteAll(const TSyncEntries& list) {
    const bool written = Store([&] {
        const auto bytes = EncodeSyncLog(list);
        HRESULT hr = stream_->SetSize(0);
        return hr == S_OK ? syncstate::WriteAt(stream_.get(), 0, bytes) : hr;
    });
    if (!written) return false;
    // After a failed commit the stream's bytes are unknown, so the next write starts over; stored_
    // keeps the old list.
    if (stream_->Commit(0) != S_OK) {
        rewriteAll_ = true;
        return false;
    }
    stored_ = list;
    offsets_.clear();
    // Offsets are recomputed from the sizes: with entries of 10 and 6 bytes they are
    // kSyncLogCountSize and kSyncLogCountSize+10, and end_ is kSyncLogCountSize+16.
    std::uint64_t at = kSyncLogCountSize;
    for (const auto& entry : stored_) {
        offsets_.push_back(at);
        at += SyncEntrySize(entry);
    }
    end_ = at;
    rewriteAll_ = false;
    // The stream is already committed here, so a false from saving still leaves stored_ matching
    // the stream.
    return attach_->SaveChanges(KEEP_OPEN_READWRITE) == S_OK &&
           message_->SaveChanges(KEEP_OPEN_READWRITE) == S_OK;
}

bool TSyncLogWriter::Write(const TSyncEntries& list) {
    if (rewriteAll_) return RewriteAll(list);
    const std::size_t oldCount = stored_.size();
    const std::size_t common = std::min(oldCount, list.size());

    // Entries changed without changing size are patched; from the first whose size changed (or
    // where one list ends) the rest is written again.
    std::vector<std::size_t> patches;
    // With no size change among the shared entries, rewriting starts where the shorter list ends.
    std::size_t tail = common;
    for (std::size_t i = 0; i < common; ++i) {
        if (list[i] == stored_[i]) continue;
        if (SyncEntrySize(list[i]) != SyncEntrySize(stored_[i])) {
            tail = i;
            break;
        }
        patches.push_back(i);
    }
    // The lists are equal, for example stored [a,b] and list [a,b]: no patches, and tail is 2,
    // matching both sizes.
    if (patches.empty() && tail == oldCount && tail == list.size()) return true;

    // With stored [a,b,c] and list [a,b,c,d], tail is 3 and the new entry goes at end_.
    const std::uint64_t tailOffset = tail < oldCount ? offsets_[tail] : end_;
    const bool written = Store([&] {
        for (std::size_t i : patches) {
            std::vector<std::uint8_t> bytes;
            AppendSyncEntry(bytes, list[i]);
            const HRESULT hr = syncstate::WriteAt(stream_.get(), offsets_[i], bytes);
            if (hr != S_OK) return hr;
        }
        if (tail < oldCount) {
            // Truncating first keeps a shorter list from leaving old bytes after its end.
            const HRESULT hr = stream_->SetSize(tailOffset);
            if (hr != S_OK) return hr;
        }
        if (tail < list.size()) {
            const HRESULT hr =
                syncstate::WriteAt(stream_.get(), tailOffset, EncodeEntries(list, tail));
            if (hr != S_OK) return hr;
        }
        // The count at offset 0 changes only with the length; neither patches nor the tail include
        // it.
        if (list.size() != oldCount) {
            return syncstate::WriteAt(stream_.get(), 0, EncodeSyncLogCount(list.size()));
        }
        return S_OK;
    });
    if (!written) return false;
    if (stream_->Commit(0) != S_OK) {
        rewriteAll_ = true;
        return false;
    }

    // The in-memory state changes only after the commit, so on failure it still describes the
    // committed bytes.
    for (std::size_t i : patches)
        stored_[i] = list[i];
    // Offsets before tail stay valid because the entries before it kept their sizes.
    stored_.resize(tail);
    offsets_.resize(tail);
    std::uint64_t at = tailOffset;
    for (std::size_t i = tail; i < list.size(); ++i) {
        stored_.push_back(list[i]);
        offsets_.push_back(at);
        at += SyncEntrySize(list[i]);
    }
    end_ = at;
    return attach_->SaveChanges(KEEP_OPEN_READWRITE) == S_OK &&
           message_->SaveChanges(KEEP_OPEN_READWRITE) == S_OK;
}

bool TSyncLogWriter::Append(const TSyncEntry& entry) {
    // Appending in place would build on bytes that may not be canonical, so the whole log with the
    // entry is written.
    if (rewriteAll_) {
        TSyncEntries list = stored_;
        list.push_back(entry);
        return RewriteAll(list);
    }
    const bool written = Store([&] {
        std::vector<std::uint8_t> bytes;
        AppendSyncEntry(bytes, entry);
        // The entry goes at end_ and then the count is raised by one; if either write fails, Store
        // reverts both.
        const HRESULT hr = syncstate::WriteAt(stream_.get(), end_, bytes);
        if (hr != S_OK) return hr;
        return syncstate::WriteAt(stream_.get(), 0, EncodeSyncLogCount(stored_.size() + 1));
    });
    if (!written) return false;
    if (stream_->Commit(0) != S_OK) {
        rewriteAll_ = true;
        return false;
    }
    stored_.push_back(entry);
    offsets_.push_back(end_);
    end_ += SyncEntrySize(entry);
    return attach_->SaveChanges(KEEP_OPEN_READWRITE) == S_OK &&
           message_->SaveChanges(KEEP_OPEN_READWRITE) == S_OK;
}

}  // namespace fernlink
