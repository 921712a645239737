// TNEF through a store: a 1 MB message with attachments written from a stored message and read
// into a new one (OpenTnefStreamEx), and the real-world corpus read into store messages, to be
// set beside BM_YtnefCorpus (bench_tnef.cpp) on the same files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/compressed_rtf_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"

namespace {

using namespace mapi;
namespace fs = std::filesystem;

// A store file in a directory of its own, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (fs::temp_directory_path() / "bench-tnef-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        if (pst::CreateStore(dir_ / "bench.pst", "Bench") != S_OK) std::abort();
        if (pst::OpenStore(dir_ / "bench.pst", MDB_WRITE, pst::kPersonalFoldersProviderUid,
                           store_) != S_OK) {
            std::abort();
        }
        ULONG type = 0;
        com::Ptr<com::IUnknown> root;
        if (store_->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, root) != S_OK) std::abort();
        folder_ = root.As<IMAPIFolder>();
    }
    ~BenchStore() {
        folder_.reset();
        store_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    com::Ptr<IMessage> NewMessage() {
        com::Ptr<IMessage> message;
        if (folder_->CreateMessage(nullptr, 0, message) != S_OK) std::abort();
        return message;
    }

private:
    fs::path dir_;
    com::Ptr<IMsgStore> store_;
    com::Ptr<IMAPIFolder> folder_;
};

Binary Pattern(std::size_t size, std::uint8_t seed) {
    Binary b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>((i * 131) ^ seed);
    return b;
}

void Must(HRESULT hr) {
    if (hr != S_OK) std::abort();
}

// About 1 MB, as bench_tnef's message: a body, a hundred properties, three files and an
// attachment holding a message. Saved.
com::Ptr<IMessage> MegabyteMessage(BenchStore& store) {
    auto m = store.NewMessage();
    PropValues props = {String8Prop(PR_MESSAGE_CLASS, "IPM.Note"),
                        String8Prop(PR_SUBJECT, "Quarterly figures"),
                        String8Prop(PR_BODY, std::string(20000, 'b'))};
    for (ULONG i = 0; i < 100; ++i)
        props.push_back(LongProp(PROP_TAG(PT_LONG, 0x6000 + i), static_cast<std::int32_t>(i)));
    Must(m->SetProps(props, nullptr));
    for (int i = 0; i < 3; ++i) {
        ULONG num = 0;
        com::Ptr<IAttach> a;
        Must(m->CreateAttach(nullptr, 0, num, a));
        Must(a->SetProps(
            {LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
             String8Prop(PR_ATTACH_LONG_FILENAME, "file" + std::to_string(i) + ".bin"),
             BinaryProp(PR_ATTACH_DATA_BIN, Pattern(300000, static_cast<std::uint8_t>(i)))},
            nullptr));
        Must(a->SaveChanges(0));
    }
    ULONG num = 0;
    com::Ptr<IAttach> holder;
    Must(m->CreateAttach(nullptr, 0, num, holder));
    Must(holder->SetProps({LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)}, nullptr));
    com::Ptr<com::IUnknown> object;
    Must(holder->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                              object));
    auto inner = object.As<IMessage>();
    Must(inner->SetProps({String8Prop(PR_SUBJECT, "inner")}, nullptr));
    Must(inner->SaveChanges(0));
    Must(holder->SaveChanges(0));
    Must(m->SaveChanges(KEEP_OPEN_READWRITE));
    return m;
}

Binary Encode(IMessage* message) {
    auto stream = com::CreateMemoryStream();
    com::Ptr<ITnef> tnef;
    Must(OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_ENCODE, message, 1, nullptr,
                          tnef));
    Must(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr));
    Must(tnef->Finish(0, nullptr, nullptr));
    return com::MemoryStreamData(stream.get());
}

// Reads `bytes` into a new message of the store; false when the stream is refused.
bool Decode(BenchStore& store, const Binary& bytes, bool save) {
    auto message = store.NewMessage();
    auto stream = com::CreateMemoryStream(bytes);
    com::Ptr<ITnef> tnef;
    if (OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_DECODE, message.get(), 0,
                         nullptr, tnef) != S_OK) {
        return false;
    }
    Must(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, nullptr));
    if (save) Must(message->SaveChanges(0));
    return true;
}

void BM_StoreTnefEncode1MB(benchmark::State& state) {
    BenchStore store;
    auto message = MegabyteMessage(store);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = Encode(message.get());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StoreTnefEncode1MB)->Unit(benchmark::kMillisecond);

// Decoding into a new message; with the argument 1 the message is saved into the store file too.
void BM_StoreTnefDecode1MB(benchmark::State& state) {
    BenchStore store;
    const Binary stream = Encode(MegabyteMessage(store).get());
    for (auto _ : state)
        benchmark::DoNotOptimize(Decode(store, stream, state.range(0) != 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_StoreTnefDecode1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<Binary> CorpusFiles() {
    const char* dir = std::getenv("FL_CORPORA_DIR");
    const fs::path samples = fs::path(dir ? dir : "../shared/corpora") / "tnef" / "samples";
    std::vector<Binary> files;
    if (!fs::exists(samples)) return files;
    for (const auto& e : fs::directory_iterator(samples)) {
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Every corpus file read into a store message (not saved), its RTF body read through
// WrapCompressedRTFStream: what an extractor does with each file.
void BM_StoreTnefDecodeCorpus(benchmark::State& state) {
    const auto files = CorpusFiles();
    if (files.empty()) return state.SkipWithError("corpus not found (set FL_CORPORA_DIR)");
    BenchStore store;
    std::size_t total = 0;
    for (const Binary& f : files)
        total += f.size();
    for (auto _ : state) {
        for (const Binary& f : files) {
            auto message = store.NewMessage();
            auto stream = com::CreateMemoryStream(f);
            com::Ptr<ITnef> tnef;
            if (OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_DECODE, message.get(),
                                 0, nullptr, tnef) != S_OK) {
                continue;
            }
            Must(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, nullptr));
            com::Ptr<com::IUnknown> body;
            if (message->OpenProperty(PR_RTF_COMPRESSED, com::IID_IStream, 0, 0, body) == S_OK) {
                com::Ptr<com::IStream> text;
                Must(WrapCompressedRTFStream(body.As<com::IStream>().get(), 0, text));
                char buffer[16384];
                ULONG got = 0;
                while (text->Read(buffer, sizeof buffer, &got) == S_OK && got > 0) {
                }
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_StoreTnefDecodeCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
