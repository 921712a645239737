// libcclient's mail_fetch_body of 5,000 messages of 4 KB from gwserver, one call per message as
// the plug-in makes them, side by side with mbsync pulling the same mailbox into a Maildir.
// Run by hand:
//   build/bin/bench_cclient_fetch
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/cclient/cclient.h"
#include "tests/gwserver/gwserver_process.h"

namespace {

constexpr int kMessages = 5000;
constexpr size_t kMessageSize = 4096;

std::string Message(int i) {
    std::string m = "From: bench@example.com\r\nSubject: message " + std::to_string(i) +
                    "\r\nMessage-ID: <" + std::to_string(i) + "@bench>\r\n\r\n";
    while (m.size() < kMessageSize - 2)
        m += static_cast<char>('a' + (m.size() + i) % 26);
    return m + "\r\n";
}

void Login(const CCNETMBX*, char* user, char* password, long) {
    std::snprintf(user, CC_MAXUSER, "bench");
    std::snprintf(password, CC_MAXPASSWORD, "pw");
}

void Log(const char* text, long level) {
    if (level == CC_LOG_ERROR) std::fprintf(stderr, "cclient: %s\n", text);
}

// One server with the mailbox, made once for all benchmarks.
struct Environment {
    gw::test::GwServerProcess server;
    std::filesystem::path mbsyncrc;
    std::filesystem::path mbsyncrc_nofsync;
    std::filesystem::path maildir;
    std::string spec;

    Environment() {
        setup_mm_callbacks(MM_LOGIN, reinterpret_cast<mm_callback_t>(&Login));
        setup_mm_callbacks(MM_LOG, reinterpret_cast<mm_callback_t>(&Log));
        server.AddUser("bench", "pw");
        server.Start();
        spec = "{127.0.0.1:" + std::to_string(server.Port()) + "/imap/user=\"bench\"}";
        CCSTREAM* stream = mail_open(nullptr, spec.c_str(), OP_HALFOPEN);
        if (stream == nullptr) throw std::runtime_error("cannot open the benchmark mailbox");
        for (int i = 0; i < kMessages; ++i) {
            const std::string text = Message(i);
            if (mail_append_put(stream, "INBOX", nullptr, nullptr, text.data(), text.size()) == 0) {
                throw std::runtime_error("append failed");
            }
        }
        mail_close_full(stream, 0);

        const auto dir = server.DataDir().parent_path();
        maildir = dir / "mail";
        const std::string body = std::string("IMAPAccount gw\nHost 127.0.0.1\nPort ") +
                                 std::to_string(server.Port()) +
                                 "\nUser bench\nPass pw\nSSLType None\nAuthMechs LOGIN\n\n"
                                 "IMAPStore remote\nAccount gw\n\n"
                                 "MaildirStore local\nPath " +
                                 maildir.string() + "/\nInbox " + (maildir / "INBOX").string() +
                                 "\n\nChannel pull\nFar :remote:\nNear :local:\nPatterns INBOX\n"
                                 "Create Near\nSync Pull\nSyncState *\n";
        mbsyncrc = dir / "mbsyncrc";
        std::ofstream(mbsyncrc) << body;
        mbsyncrc_nofsync = dir / "mbsyncrc-nofsync";
        std::ofstream(mbsyncrc_nofsync) << "FSync no\n\n" << body;
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

void BM_CclientFetchBody(benchmark::State& state) {
    Environment& env = Env();
    const std::string inbox = env.spec + "INBOX";
    size_t bytes = 0;
    for (auto _ : state) {
        CCSTREAM* stream = mail_open(nullptr, inbox.c_str(), 0);
        if (stream == nullptr || mail_fetch_flags(stream, "1:*", ST_UID) == 0) {
            state.SkipWithError("open failed");
            break;
        }
        for (unsigned long n = 1; n <= mail_stream_nmsgs(stream); ++n) {
            unsigned long length = 0;
            const char* text = mail_fetch_body(stream, mail_elt(stream, n)->uid, nullptr, &length,
                                               FT_UID | FT_PEEK);
            if (text == nullptr) {
                state.SkipWithError("fetch failed");
                break;
            }
            bytes += length;
            mail_parameters(stream, SET_GETS, nullptr);
            mail_gc(stream, GC_TEXTS);
        }
        mail_close_full(stream, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_CclientFetchBody)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void Mbsync(benchmark::State& state, const std::filesystem::path& config) {
    Environment& env = Env();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(env.maildir);
        std::filesystem::create_directories(env.maildir);
        state.ResumeTiming();
        std::string output;
        if (gw::test::RunProgram({"mbsync", "-c", config.string(), "pull"}, "", &output) != 0) {
            state.SkipWithError(("mbsync failed: " + output).c_str());
            break;
        }
    }
    state.counters["messages"] = kMessages;
}

void BM_MbsyncPull(benchmark::State& state) {
    Mbsync(state, Env().mbsyncrc);
}
BENCHMARK(BM_MbsyncPull)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same without a disk flush per message, to compare the network side alone.
void BM_MbsyncPullNoFsync(benchmark::State& state) {
    Mbsync(state, Env().mbsyncrc_nofsync);
}
BENCHMARK(BM_MbsyncPullNoFsync)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
