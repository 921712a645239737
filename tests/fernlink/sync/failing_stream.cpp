/*
 * Wraps a message so that every stream opened through it passes through FaultyStream. The stream
 * forwards to the real stream until a shared WriteFault's byte budget runs out, then writes what
 * still fits and fails with STG_E_MEDIUMFULL or throws. Commit can also fail a set number of times
 * before reaching the real stream. The WriteFault is shared, so a test can lower the budget,
 * disarm it or add failing commits while the message is in use.
 */
#include "tests/fernlink/sync/failing_stream.h"

#include <algorithm>
#include <stdexcept>

#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "tests/support/faulty_message.h"

namespace fernlink::test {
namespace {

using namespace mapi;

class FaultyStream final : public com::Object<com::IStream> {
public:
    FaultyStream(com::Ptr<com::IStream> inner, std::shared_ptr<WriteFault> fault)
        : inner_(std::move(inner)), fault_(std::move(fault)) {}

    // A write that fits is charged to the budget while armed. For example, with budget 10, writes
    // of 4 and 6 succeed and leave 0, and a following write of 1 fails with nothing written.
    // Disarmed writes leave the budget alone.
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (!fault_->armed || size <= fault_->budget) {
            if (fault_->armed) fault_->budget -= size;
            return inner_->Write(buffer, size, written);
        }
        // Part of the bytes reach the stream, then the medium fails.
        ULONG part = 0;
        // For example, budget 10 and a write of 16: the first 10 bytes reach the real stream, the
        // budget drops to 0, and the caller is told 10 were written.
        const auto allowed = static_cast<ULONG>(fault_->budget);
        fault_->budget = 0;
        if (allowed > 0) (void)inner_->Write(buffer, allowed, &part);
        // When throwing, *written is left untouched and the error code is never returned.
        if (fault_->kind == WriteFault::Kind::Throw) throw std::runtime_error("device gone");
        if (written) *written = part;
        return STG_E_MEDIUMFULL;
    }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        return inner_->Read(buffer, size, read);
    }
    HRESULT Seek(std::int64_t move, ULONG origin, std::uint64_t* position) override {
        return inner_->Seek(move, origin, position);
    }
    HRESULT SetSize(std::uint64_t size) override { return inner_->SetSize(size); }
    HRESULT CopyTo(com::IStream* target, std::uint64_t size, std::uint64_t* read,
                   std::uint64_t* written) override {
        return inner_->CopyTo(target, size, read, written);
    }
    HRESULT Commit(ULONG flags) override {
        // Each failing commit is used up once and never reaches the real stream; arming and the
        // budget play no part here.
        if (fault_->failingCommits > 0) {
            --fault_->failingCommits;
            return STG_E_MEDIUMFULL;
        }
        return inner_->Commit(flags);
    }
    HRESULT Revert() override { return inner_->Revert(); }
    HRESULT Stat(com::STATSTG* stat, ULONG flags) override { return inner_->Stat(stat, flags); }

private:
    com::Ptr<com::IStream> inner_;
    std::shared_ptr<WriteFault> fault_;
};

}  // namespace

com::Ptr<IMessage> WrapWithWriteFault(com::Ptr<IMessage> message,
                                      std::shared_ptr<WriteFault> fault) {
    auto faults = std::make_shared<fl::test::MapiFaults>();
    // Each stream the wrapped message opens gets its own FaultyStream, and all of them share the
    // same WriteFault.
    faults->wrapStream = [fault = std::move(fault)](com::Ptr<com::IStream> stream) {
        return com::Ptr<com::IStream>(com::MakeObject<FaultyStream>(std::move(stream), fault));
    };
    return fl::test::WrapWithFaults(std::move(message), std::move(faults));
}

}  // namespace fernlink::test
