#include "platform/mapi/codec_streams/tnef_stream.h"

#include <new>

#include "platform/com/object.h"
#include "platform/mapi/codec_streams/prop_selection.h"
#include "platform/mapi/codec_streams/stream_bytes.h"
#include "platform/mapi/codec_streams/tnef_from_store.h"
#include "platform/mapi/codec_streams/tnef_to_store.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/writer.h"

namespace mapi {
namespace {

using codec_streams::PropSelection;

// Keeps exceptions (exhausted memory above all) from leaving an interface method.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return MAPI_E_CALL_FAILED;
    }
}

void AppendProblems(TnefProblems* to, const TnefProblems& from) {
    if (to) to->insert(to->end(), from.begin(), from.end());
}

// Later AddProps calls add to what earlier ones chose; a property chosen twice keeps its last
// value.
void Merge(std::vector<tnef::Property>& into, std::vector<tnef::Property> more) {
    for (tnef::Property& p : more) {
        bool replaced = false;
        for (tnef::Property& q : into) {
            if (q.id == p.id && q.name == p.name) {
                q = std::move(p);
                replaced = true;
                break;
            }
        }
        if (!replaced) into.push_back(std::move(p));
    }
}

class TnefStream final : public com::Object<ITnef> {
public:
    TnefStream(com::Ptr<com::IStream> stream, com::Ptr<IMessage> message, std::uint16_t key)
        : stream_(std::move(stream)), message_(std::move(message)), key_(key), encoding_(true) {}
    TnefStream(com::Ptr<IMessage> message, tnef::Decoded decoded)
        : message_(std::move(message)),
          key_(decoded.key),
          encoding_(false),
          decoded_(std::move(decoded)) {}

    HRESULT AddProps(ULONG flags, ULONG element_id, void* data, const PropTagArray* tags) override {
        return Guarded([&] {
            if (!encoding_ || finished_) return MAPI_E_NO_SUPPORT;
            if (element_id != 0 || data != nullptr) return MAPI_E_NO_SUPPORT;
            auto selection = PropSelection::FromFlags(flags, tags);
            if (!selection) return MAPI_E_UNKNOWN_FLAGS;
            tnef::Message read;
            TnefProblems problems;
            HRESULT hr = codec_streams::ReadFromStore(message_.get(), *selection, read, problems);
            if (com::Failed(hr)) return hr;
            Merge(pending_.props, std::move(read.props));
            // Attachments are taken once, by the first call that asks for them.
            if (selection->TakesAttachments() && !attachments_taken_) {
                pending_.attachments = std::move(read.attachments);
                attachments_taken_ = true;
            }
            problems_.insert(problems_.end(), problems.begin(), problems.end());
            return S_OK;
        });
    }

    HRESULT ExtractProps(ULONG flags, const PropTagArray* tags, TnefProblems* problems) override {
        return Guarded([&] {
            if (problems) problems->clear();
            if (encoding_) return MAPI_E_NO_SUPPORT;
            auto selection = PropSelection::FromFlags(flags, tags);
            if (!selection) return MAPI_E_UNKNOWN_FLAGS;
            TnefProblems found;
            HRESULT hr =
                codec_streams::WriteToStore(decoded_.message, message_.get(), *selection, found);
            AppendProblems(problems, found);
            return hr;
        });
    }

    HRESULT Finish(ULONG, std::uint16_t* key, TnefProblems* problems) override {
        return Guarded([&] {
            if (problems) problems->clear();
            if (key) *key = key_;
            if (!encoding_) return S_OK;  // decoding happens in ExtractProps
            if (finished_) return MAPI_E_CALL_FAILED;
            auto bytes = tnef::Encode(pending_, {.key = key_});
            if (!bytes) {
                return bytes.error().code == tnef::Errc::kTooDeep ? MAPI_E_TOO_COMPLEX
                                                                  : MAPI_E_CALL_FAILED;
            }
            HRESULT hr = codec_streams::WriteAll(stream_.get(), *bytes);
            if (com::Failed(hr)) return hr;
            finished_ = true;
            AppendProblems(problems, problems_);
            return S_OK;
        });
    }

private:
    com::Ptr<com::IStream> stream_;
    com::Ptr<IMessage> message_;
    std::uint16_t key_ = 0;
    bool encoding_;
    // Encoding: what AddProps chose, read from the message.
    tnef::Message pending_;
    TnefProblems problems_;
    bool attachments_taken_ = false;
    bool finished_ = false;
    // Decoding: the stream's content.
    tnef::Decoded decoded_;
};

constexpr ULONG kModeFlags = TNEF_PURE | TNEF_COMPATIBILITY | TNEF_BEST_DATA;

}  // namespace

HRESULT OpenTnefStreamEx(void*, com::IStream* stream, std::string_view stream_name, ULONG flags,
                         IMessage* message, std::uint16_t key, IAddrBook*, com::Ptr<ITnef>& tnef,
                         std::string* error, std::vector<std::string>* warnings) {
    return Guarded([&] {
        tnef.reset();
        if (stream == nullptr || message == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (warnings) warnings->clear();
        if ((flags & ~(kModeFlags | TNEF_ENCODE | TNEF_STRICT_DECODE)) != 0)
            return MAPI_E_UNKNOWN_FLAGS;
        if (flags & TNEF_ENCODE) {
            if (stream_name.empty()) return MAPI_E_INVALID_PARAMETER;
            tnef = com::MakeObject<TnefStream>(com::Ptr<com::IStream>(stream),
                                               com::Ptr<IMessage>(message), key);
            return S_OK;
        }
        std::vector<std::uint8_t> bytes;
        HRESULT hr = codec_streams::ReadToEnd(stream, bytes);
        if (com::Failed(hr)) return hr;
        auto decoded = tnef::Decode(bytes, {.tolerant = (flags & TNEF_STRICT_DECODE) == 0});
        if (!decoded) {
            if (error) *error = "The TNEF data cannot be read: " + decoded.error().message;
            return MAPI_E_CORRUPT_DATA;
        }
        if (warnings) *warnings = decoded->warnings;
        tnef = com::MakeObject<TnefStream>(com::Ptr<IMessage>(message), std::move(*decoded));
        return S_OK;
    });
}

}  // namespace mapi
