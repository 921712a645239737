// tnef-tool: reads winmail.dat files into messages of a store and writes stored messages back as
// winmail.dat, for support work and for checking the TNEF code against other programs.
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/com/file_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tools/cli/standard_options.h"
#include "tools/tnef-tool/attachment_files.h"
#include "tools/tnef-tool/message_printer.h"
#include "tools/tnef-tool/tool_store.h"

namespace tnef_tool {
namespace {

using namespace mapi;

constexpr const char* kUsage =
    "usage:\n"
    "  tnef-tool decode FILE [--store STORE] [--extract DIR] [--quiet] [--strict]\n"
    "      Reads the winmail.dat FILE into a new message of STORE (created when missing;\n"
    "      without --store, a scratch store removed afterwards) and prints the message's\n"
    "      properties and attachments. --extract writes the attachments into DIR;\n"
    "      --quiet prints only the new message's entry identifier. A damaged file is read as\n"
    "      far as it can be trusted, with a warning for each irregularity; --strict refuses it.\n"
    "  tnef-tool encode STORE ENTRYID OUT\n"
    "      Writes the stored message ENTRYID (hexadecimal) of STORE as a winmail.dat to OUT.\n"
    "  tnef-tool list STORE\n"
    "      Lists the messages read into STORE: entry identifier, class and subject.\n";

// A failure the user is told about; the program exits with 1.
struct Failure {
    std::string text;
};

std::string HexOf(const Binary& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<Binary> BytesOfHex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    Binary out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

void Check(HRESULT hr, const std::string& what) {
    if (com::Failed(hr)) throw Failure{what + " (" + com::HResultName(hr) + ")"};
}

ToolStore Open(const std::string& path, bool create) {
    std::string error;
    auto store = OpenToolStore(path, create, error);
    if (!store) throw Failure{path + ": " + error};
    return std::move(*store);
}

int Decode(const std::vector<std::string>& args) {
    std::string file, store_path, extract_dir;
    bool quiet = false;
    bool strict = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--store" && i + 1 < args.size()) {
            store_path = args[++i];
        } else if (args[i] == "--extract" && i + 1 < args.size()) {
            extract_dir = args[++i];
        } else if (args[i] == "--quiet") {
            quiet = true;
        } else if (args[i] == "--strict") {
            strict = true;
        } else if (file.empty() && !args[i].starts_with("--")) {
            file = args[i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (file.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::optional<ScratchDir> scratch;
    if (store_path.empty()) {
        scratch.emplace();
        store_path = (scratch->path() / "scratch.pst").string();
    }
    ToolStore store = Open(store_path, true);

    com::Ptr<com::IStream> input;
    Check(com::OpenFileStream(file, com::FileStreamMode::kRead, input), file + ": cannot open");
    com::Ptr<IMessage> message;
    Check(store.imported->CreateMessage(nullptr, 0, message), "cannot create a message");
    com::Ptr<ITnef> tnef;
    std::string error;
    std::vector<std::string> warnings;
    HRESULT hr = OpenTnefStreamEx(nullptr, input.get(), "winmail.dat",
                                  TNEF_DECODE | (strict ? TNEF_STRICT_DECODE : 0), message.get(), 0,
                                  nullptr, tnef, &error, &warnings);
    if (com::Failed(hr))
        throw Failure{file + ": " + (error.empty() ? com::HResultName(hr) : error)};
    for (const std::string& w : warnings)
        std::cerr << "tnef-tool: " << file << ": warning: " << w << '\n';
    TnefProblems problems;
    Check(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, &problems),
          file + ": cannot write the message into the store");
    std::uint16_t key = 0;
    Check(tnef->Finish(0, &key, nullptr), file + ": cannot finish reading");
    Check(message->SaveChanges(KEEP_OPEN_READWRITE), "cannot save the message");

    PropValue id;
    Check(HrGetOneProp(message.get(), PR_ENTRYID, id), "the saved message has no entry identifier");
    if (quiet) {
        std::cout << HexOf(*id.As<Binary>()) << '\n';
    } else {
        std::cout << "Entry identifier: " << HexOf(*id.As<Binary>()) << '\n';
        char key_text[8];
        std::snprintf(key_text, sizeof key_text, "0x%04X", key);
        std::cout << "TNEF key: " << key_text << '\n';
        for (const TnefProblem& p : problems) {
            // Properties the store computes itself are expected to be refused.
            if (p.scode == MAPI_E_COMPUTED) continue;
            char tag[16];
            std::snprintf(tag, sizeof tag, "0x%08X", p.tag);
            std::cout << "Not stored: " << tag << " (" << com::HResultName(p.scode) << ")\n";
        }
        Check(PrintMessage(message.get(), std::cout), "cannot read the stored message");
    }
    if (!extract_dir.empty()) {
        hr = ExtractAttachments(message.get(), extract_dir, quiet ? std::cerr : std::cout, error);
        if (com::Failed(hr)) throw Failure{error};
    }
    return 0;
}

int Encode(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        std::cerr << kUsage;
        return 2;
    }
    ToolStore store = Open(args[0], false);
    auto entry_id = BytesOfHex(args[1]);
    if (!entry_id) throw Failure{args[1] + ": not a hexadecimal entry identifier"};
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    Check(store.store->OpenEntry(*entry_id, nullptr, 0, type, object),
          args[1] + ": no such message in " + args[0]);
    auto message = object.As<IMessage>();
    if (!message) throw Failure{args[1] + ": not a message"};

    com::Ptr<com::IStream> output;
    Check(com::OpenFileStream(args[2], com::FileStreamMode::kCreate, output),
          args[2] + ": cannot create");
    std::random_device random;
    com::Ptr<ITnef> tnef;
    Check(OpenTnefStreamEx(nullptr, output.get(), "winmail.dat", TNEF_ENCODE, message.get(),
                           static_cast<std::uint16_t>(random()), nullptr, tnef),
          "cannot open a TNEF stream");
    Check(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr), "cannot read the message");
    Check(tnef->Finish(0, nullptr, nullptr), args[2] + ": cannot write");
    Check(output->Commit(com::STGC_DEFAULT), args[2] + ": cannot write");
    return 0;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << kUsage;
        return 2;
    }
    ToolStore store = Open(args[0], false);
    com::Ptr<IMAPITable> table;
    Check(store.imported->GetContentsTable(MAPI_UNICODE, table), "cannot list the messages");
    RowSet rows;
    const PropTagArray columns{PR_ENTRYID, PR_MESSAGE_CLASS_W, PR_SUBJECT_W};
    Check(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows),
          "cannot list the messages");
    for (const Row& row : rows) {
        const auto* id = row[0].As<Binary>();
        const auto* cls = row[1].As<std::u16string>();
        const auto* subject = row[2].As<std::u16string>();
        std::cout << (id ? HexOf(*id) : "?") << '\t' << (cls ? Utf16ToUtf8(*cls) : "") << '\t'
                  << (subject ? Utf16ToUtf8(*subject) : "") << '\n';
    }
    return 0;
}

}  // namespace
}  // namespace tnef_tool

int main(int argc, char** argv) {
    using namespace tnef_tool;
    if (auto status = fl::cli::AnswerStandardOption(argc, argv, "tnef-tool", kUsage))
        return *status;
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "decode") return Decode(args);
        if (command == "encode") return Encode(args);
        if (command == "list") return List(args);
        std::cerr << kUsage;
        return 2;
    } catch (const Failure& f) {
        std::cerr << "tnef-tool: " << f.text << '\n';
    } catch (const std::exception& e) {
        std::cerr << "tnef-tool: " << e.what() << '\n';
    }
    return 1;
}
