// Writing a folder's sync log after each downloaded or uploaded item, with a log of 100, 1,000 and
// 10,000 entries: the full rewrite (WriteSyncLog) against the writer that appends the new entry
// and patches the count. Items per second; each item is one entry added and saved to the store.
// The Stream benchmarks leave the store out and measure only the log's own work on a memory
// stream.
//
//   build/bin/bench_sync_log

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "fernlink/sync/uSyncLogStream.h"
#include "fernlink/sync/uSyncLogWriter.h"
#include "platform/com/memory_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mapi;
using fernlink::TSyncEntries;
using fernlink::TSyncEntry;

// Every so many items the log is cut back to its starting length (outside the timing), so that
// each size stays within this many entries of its nominal value.
constexpr std::int64_t kRegrowEvery = 64;

TSyncEntry MakeEntry(std::uint32_t n) {
    // As long as a real store's entry identifier (4 flag bytes, 16-byte store UID, 4-byte number).
    std::string id(24, '\x11');
    id[20] = static_cast<char>(n);
    id[21] = static_cast<char>(n >> 8);
    id[22] = static_cast<char>(n >> 16);
    return {id, 1000 + n, FILETIME::FromTicks(0x01DA000000000000ull + n), 0};
}

TSyncEntries MakeLog(std::int64_t count) {
    TSyncEntries list;
    for (std::int64_t n = 0; n < count; ++n)
        list.push_back(MakeEntry(static_cast<std::uint32_t>(n)));
    return list;
}

struct SyncLogStore {
    fl::test::TempDir dir;
    com::Ptr<IMsgStore> store;
    com::Ptr<IMessage> message;

    SyncLogStore() {
        auto path = dir / "bench.pst";
        ULONG type = 0;
        com::Ptr<com::IUnknown> root;
        com::Ptr<IMAPIFolder> folder;
        if (pst::CreateStore(path, "Bench") != S_OK ||
            pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store) != S_OK ||
            store->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, root) != S_OK ||
            root.As<IMAPIFolder>()->CreateFolder(FOLDER_GENERIC, "Contacts", {}, nullptr, 0,
                                                 folder) != S_OK ||
            HrSetOneProp(folder.get(), String8Prop(PR_CONTAINER_CLASS, "IPF.Contact")) != S_OK) {
            throw std::runtime_error("cannot make the store");
        }
        message = fernlink::GetSyncLogMessage(folder.get(), nullptr);
        if (!message) throw std::runtime_error("no sync log message");
    }
};

void BM_FullRewritePerItem(benchmark::State& state) {
    SyncLogStore s;
    TSyncEntries list = MakeLog(state.range(0));
    if (!fernlink::WriteSyncLog(s.message.get(), list)) throw std::runtime_error("write");
    std::int64_t done = 0;
    for (auto _ : state) {
        list.push_back(MakeEntry(static_cast<std::uint32_t>(list.size())));
        if (!fernlink::WriteSyncLog(s.message.get(), list)) throw std::runtime_error("write");
        if (++done % kRegrowEvery == 0) {
            state.PauseTiming();
            list.resize(static_cast<std::size_t>(state.range(0)));
            if (!fernlink::WriteSyncLog(s.message.get(), list)) throw std::runtime_error("write");
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(done);
}

void BM_WriterAppendPerItem(benchmark::State& state) {
    SyncLogStore s;
    TSyncEntries list = MakeLog(state.range(0));
    auto writer = fernlink::TSyncLogWriter::Open(s.message.get());
    if (!writer || !writer->Write(list)) throw std::runtime_error("write");
    std::int64_t done = 0;
    for (auto _ : state) {
        if (!writer->Append(MakeEntry(static_cast<std::uint32_t>(writer->Entries().size())))) {
            throw std::runtime_error("append");
        }
        if (++done % kRegrowEvery == 0) {
            state.PauseTiming();
            if (!writer->Write(list)) throw std::runtime_error("write");
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(done);
}

// The caller keeps its own list and hands the whole of it over after each item.
void BM_WriterListPerItem(benchmark::State& state) {
    SyncLogStore s;
    TSyncEntries list = MakeLog(state.range(0));
    auto writer = fernlink::TSyncLogWriter::Open(s.message.get());
    if (!writer || !writer->Write(list)) throw std::runtime_error("write");
    std::int64_t done = 0;
    for (auto _ : state) {
        list.push_back(MakeEntry(static_cast<std::uint32_t>(list.size())));
        if (!writer->Write(list)) throw std::runtime_error("write");
        if (++done % kRegrowEvery == 0) {
            state.PauseTiming();
            list.resize(static_cast<std::size_t>(state.range(0)));
            if (!writer->Write(list)) throw std::runtime_error("write");
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(done);
}

void BM_StreamFullRewritePerItem(benchmark::State& state) {
    auto stream = com::CreateMemoryStream();
    TSyncEntries list = MakeLog(state.range(0));
    std::int64_t done = 0;
    for (auto _ : state) {
        list.push_back(MakeEntry(static_cast<std::uint32_t>(list.size())));
        (void)stream->SetSize(0);
        if (fernlink::syncstate::WriteAt(stream.get(), 0, fernlink::EncodeSyncLog(list)) != S_OK) {
            throw std::runtime_error("write");
        }
        if (++done % kRegrowEvery == 0) list.resize(static_cast<std::size_t>(state.range(0)));
    }
    state.SetItemsProcessed(done);
}

void BM_StreamAppendPerItem(benchmark::State& state) {
    auto stream = com::CreateMemoryStream();
    const TSyncEntries list = MakeLog(state.range(0));
    const auto initial = fernlink::EncodeSyncLog(list);
    (void)fernlink::syncstate::WriteAt(stream.get(), 0, initial);
    std::uint64_t end = initial.size();
    std::size_t count = list.size();
    std::int64_t done = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        const auto entry = MakeEntry(static_cast<std::uint32_t>(count));
        fernlink::AppendSyncEntry(bytes, entry);
        if (fernlink::syncstate::WriteAt(stream.get(), end, bytes) != S_OK ||
            fernlink::syncstate::WriteAt(stream.get(), 0, fernlink::EncodeSyncLogCount(++count)) !=
                S_OK) {
            throw std::runtime_error("write");
        }
        end += bytes.size();
        if (++done % kRegrowEvery == 0) {
            (void)stream->SetSize(initial.size());
            end = initial.size();
            count = list.size();
        }
    }
    state.SetItemsProcessed(done);
}

}  // namespace

BENCHMARK(BM_FullRewritePerItem)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriterAppendPerItem)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriterListPerItem)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamFullRewritePerItem)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_StreamAppendPerItem)->Arg(100)->Arg(1000)->Arg(10000);
