// Writing and reading synchronised items: the cost is in the base64 of the TNEF part and in the
// temporary file the reader stores it in.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mime/message_reader.h"
#include "platform/mime/message_writer.h"

namespace {

struct ScratchDir {
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fl-mime-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// An item as the converter hands it over: a short body and a TNEF part of `tnefBytes` bytes.
mime::TIdMessage SynchronisedItem(const std::filesystem::path& dir, size_t tnefBytes) {
    std::string data(tnefBytes, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7919 >> 3);
    const auto path = dir / "winmail.dat";
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<long>(data.size()));

    mime::TIdMessage message;
    message.UseNowForDate = false;
    message.From = {"Anna Berg", "anna@example.com"};
    message.Subject = "Quartalsbesprechung M\xfcnchen";
    message.Recipients = {{"Bob", "bob@example.com"}, {"Carol", "carol@example.com"}};
    message.Body = {"Agenda:", "1. Zahlen", "2. Planung", ""};
    mime::TIdAttachment& tnef = message.AddAttachment();
    tnef.ContentType = "application/ms-tnef";
    tnef.FileName = "winmail.dat";
    tnef.SetStoredFile(path);
    return message;
}

void BM_WriteItem(benchmark::State& state) {
    ScratchDir dir;
    const mime::TIdMessage message = SynchronisedItem(dir.path, state.range(0));
    for (auto _ : state) {
        mime::WriteResult written = mime::WriteMessage(message, {0});
        benchmark::DoNotOptimize(written.Text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteItem)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_ReadItem(benchmark::State& state) {
    ScratchDir dir;
    const std::string text =
        mime::WriteMessage(SynchronisedItem(dir.path, state.range(0)), {0}).Text;
    for (auto _ : state) {
        mime::TIdMessage message;
        if (!mime::ReadMessage(text, dir.path, message).ok()) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadItem)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
