// TNEF encode and decode throughput on a 1 MB message with attachments, and decoding of the
// real-world corpus next to the independent ytnef program on the same files.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/mapi/rtf/compressor.h"
#include "platform/mapi/rtf/decompressor.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/tags.h"
#include "platform/mapi/tnef/writer.h"

extern char** environ;

namespace {

using namespace mapi::tnef;
namespace fs = std::filesystem;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>((i * 131) ^ seed);
    return b;
}

// About 1 MB: a body, a hundred properties and four attachments, one of them a message.
Message MegabyteMessage() {
    Message m;
    m.props.push_back(MakeProperty(PR_MESSAGE_CLASS, std::string("IPM.Note")));
    m.props.push_back(MakeProperty(PR_SUBJECT, std::string("Quarterly figures")));
    m.props.push_back(MakeProperty(PR_BODY, std::string(20000, 'b')));
    for (std::uint16_t i = 0; i < 100; ++i) {
        m.props.push_back(MakeProperty(std::uint32_t{0x6000u + i} << 16 | 0x0003, std::int32_t{i}));
    }
    for (int i = 0; i < 3; ++i) {
        Attachment a;
        a.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                   MakeProperty(PR_ATTACH_LONG_FILENAME, "file" + std::to_string(i) + ".bin"),
                   MakeProperty(PR_ATTACH_DATA_BIN, Pattern(300000, static_cast<std::uint8_t>(i)))};
        m.attachments.push_back(std::move(a));
    }
    Attachment holder;
    holder.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)};
    holder.embedded = Message{{MakeProperty(PR_SUBJECT, std::string("inner"))}, {}, {}};
    m.attachments.push_back(std::move(holder));
    return m;
}

void BM_TnefEncode1MB(benchmark::State& state) {
    const Message m = MegabyteMessage();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = Encode(m);
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TnefEncode1MB);

void BM_TnefDecode1MB(benchmark::State& state) {
    const Bytes stream = *Encode(MegabyteMessage());
    for (auto _ : state) {
        auto decoded = Decode(stream);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_TnefDecode1MB);

fs::path CorpusSamples() {
    const char* dir = std::getenv("FL_CORPORA_DIR");
    return fs::path(dir ? dir : "../shared/corpora") / "tnef" / "samples";
}

std::vector<fs::path> SampleFiles() {
    std::vector<fs::path> files;
    if (fs::exists(CorpusSamples())) {
        for (const auto& e : fs::directory_iterator(CorpusSamples()))
            files.push_back(e.path());
    }
    return files;
}

// Our decoder on every corpus file, with each compressed-RTF body decompressed as well (what an
// extractor does with the body).
void BM_TnefDecodeCorpus(benchmark::State& state) {
    std::vector<Bytes> streams;
    std::size_t total = 0;
    for (const fs::path& f : SampleFiles()) {
        std::ifstream in(f, std::ios::binary);
        streams.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        total += streams.back().size();
    }
    if (streams.empty()) return state.SkipWithError("corpus not found (set FL_CORPORA_DIR)");
    for (auto _ : state) {
        for (const Bytes& s : streams) {
            auto decoded = Decode(s);
            if (!decoded) continue;
            if (const Property* rtf = FindProperty(decoded->message.props, 0x1009)) {
                if (const auto* b = std::get_if<Bytes>(&rtf->value))
                    benchmark::DoNotOptimize(mapi::rtf::Decompress(*b));
            }
            benchmark::DoNotOptimize(decoded);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
    state.counters["files"] = static_cast<double>(streams.size());
}
BENCHMARK(BM_TnefDecodeCorpus)->Unit(benchmark::kMillisecond);

// ytnef on the same files, one process per file as it is used, saving nothing.
void BM_YtnefCorpus(benchmark::State& state) {
    const auto files = SampleFiles();
    if (files.empty()) return state.SkipWithError("corpus not found (set FL_CORPORA_DIR)");
    if (!fs::exists("/usr/bin/ytnef")) return state.SkipWithError("ytnef not installed");
    std::size_t total = 0;
    for (const fs::path& f : files)
        total += fs::file_size(f);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", 0x1, 0);
    for (auto _ : state) {
        for (const fs::path& f : files) {
            std::string program = "/usr/bin/ytnef", file = f.string();
            char* argv[] = {program.data(), file.data(), nullptr};
            pid_t pid;
            if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ) == 0) {
                int status;
                waitpid(pid, &status, 0);
            }
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_YtnefCorpus)->Unit(benchmark::kMillisecond);

void BM_RtfCompress(benchmark::State& state) {
    std::string text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}";
    while (text.size() < 100000)
        text += "\\pard\\plain\\f0\\fs20 Some text of line " + std::to_string(text.size() % 97) +
                "\\par\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(mapi::rtf::Compress(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RtfCompress);

}  // namespace
