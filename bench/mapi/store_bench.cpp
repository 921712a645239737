// Throughput of the personal-folders store: saving small messages one by one, and reading a
// large contents table with two columns (what the folder synchronisation does every run).
//
//   build/bin/bench_mapi_store

#include <benchmark/benchmark.h>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mapi;

struct Store {
    fl::test::TempDir dir;
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> folder;

    Store() {
        auto path = dir / "bench.pst";
        if (pst::CreateStore(path, "Bench") != S_OK ||
            pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store) != S_OK) {
            throw std::runtime_error("cannot make the store");
        }
        ULONG type = 0;
        com::Ptr<com::IUnknown> root;
        if (store->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, root) != S_OK ||
            root.As<IMAPIFolder>()->CreateFolder(FOLDER_GENERIC, "Contacts", {}, nullptr, 0,
                                                 folder) != S_OK) {
            throw std::runtime_error("cannot make the folder");
        }
    }

    void SaveOne(int n) {
        com::Ptr<IMessage> message;
        PropValues props{String8Prop(PR_MESSAGE_CLASS, "IPM.Contact"),
                         String8Prop(PR_SUBJECT, "Contact " + std::to_string(n)),
                         LongProp(PR_IMPORTANCE, 1), LongProp(PR_MESSAGE_FLAGS, MSGFLAG_READ),
                         String8Prop(PR_BODY, "A short note about this contact.")};
        if (folder->CreateMessage(nullptr, 0, message) != S_OK ||
            message->SetProps(props, nullptr) != S_OK || message->SaveChanges(0) != S_OK) {
            throw std::runtime_error("save failed");
        }
    }
};

void BM_SaveSmallMessages(benchmark::State& state) {
    constexpr int kMessages = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        state.ResumeTiming();
        for (int n = 0; n < kMessages; ++n)
            store.SaveOne(n);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["saves/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kMessages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveSmallMessages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadContentsTable(benchmark::State& state) {
    constexpr int kRows = 100000;
    static Store* store = [] {
        static Store filled;
        for (int n = 0; n < kRows; ++n)
            filled.SaveOne(n);
        return &filled;
    }();
    PropTagArray columns{PR_ENTRYID, PR_LAST_MODIFICATION_TIME};
    for (auto _ : state) {
        com::Ptr<IMAPITable> table;
        RowSet rows;
        if (store->folder->GetContentsTable(0, table) != S_OK ||
            HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != S_OK ||
            rows.size() != kRows) {
            state.SkipWithError("query failed");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kRows),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadContentsTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
