// The real-world messages of the shared corpora, read and compared with the parse trees that an
// independent MIME parser produced for them.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>

#include "platform/mime/message_reader.h"
#include "platform/mime/text_util.h"
#include "platform/mime/windows1252.h"
#include "tests/platform/mime/mime_test_util.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace mime {
namespace {

namespace fs = std::filesystem;
using fl::test::ReadFileBytes;

fs::path MimeCorpus() {
    return fl::test::CorporaDir() / "mime";
}

// The manifest is plain JSON with one flat object per message; the few values needed here are
// picked out per message.
struct CorpusMessage {
    std::string id, message, decodedTree;
};

std::string Capture(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

std::vector<CorpusMessage> LoadManifest() {
    const std::string manifest = ReadFileBytes(MimeCorpus() / "manifest.json");
    std::vector<CorpusMessage> messages;
    const std::string marker = "\"id\": \"";
    for (size_t at = manifest.find(marker); at != std::string::npos;) {
        const size_t next = manifest.find(marker, at + 1);
        const std::string chunk = manifest.substr(at, next - at);
        messages.push_back({Capture(chunk, "\"id\": \"([^\"]+)\""),
                            Capture(chunk, "\"message\": \"([^\"]+)\""),
                            Capture(chunk, "\"decoded_tree_xml\": \"([^\"]+)\"")});
        at = next;
    }
    return messages;
}

// A leaf of the MIME tree: the decoded data of a part, or the lines of a single-part body.
struct Leaf {
    bool isBody = false;
    std::string data;
    std::vector<std::string> lines;
};

// The leaves depth first; embedded messages are read in turn and contribute their own leaves.
void Flatten(const TIdMessage& message, const fs::path& tempDir, std::vector<Leaf>& leaves,
             int depth = 0) {
    ASSERT_LT(depth, 10);
    if (message.MessageParts.empty()) {
        if (!StartsWithIgnoreCase(message.ContentType, "multipart/")) {
            leaves.push_back({true, {}, message.Body});
        }
        return;
    }
    for (const auto& part : message.MessageParts) {
        const std::string data = part->IsAttachment()
                                     ? ReadFileBytes(part->AsAttachment()->StoredPathName())
                                     : part->AsText()->Bytes;
        if (StartsWithIgnoreCase(part->ContentType, "message/rfc822")) {
            TIdMessage inner;
            ASSERT_TRUE(ReadMessage(data, tempDir, inner).ok());
            Flatten(inner, tempDir, leaves, depth + 1);
        } else {
            leaves.push_back({false, data, {}});
        }
    }
}

// Where the messages leave room for judgement, this reader decides differently from the reference
// parser. Each entry gives what is expected here instead, and why.
struct OwnPolicy {
    std::optional<size_t> leaves;                  // the number of leaves, when it differs
    std::optional<std::vector<std::string>> body;  // the body lines, when they differ
};
const std::map<std::string, OwnPolicy> kOwnPolicy = {
    // Text that cannot be a header is kept as body rather than dropped.
    {"mime4j-testmsgs/malformedHeader-noheader",
     {{},
      {{"This is a simple message not having headers.",
        "The whole text should be recognized as body."}}}},
    {"mime4j-testmsgs/malformedHeaderStartsBody-noheader",
     {{},
      {{"This is a simple message not having headers.",
        "The whole text should be recognized as body."}}}},
    {"mime4j-testmsgs/malformedHeaderStartsBody-nocrlfcrlf", {{}, {{"Body text"}}}},
    // Text lines are Windows-1252: the ISO-8859-15 euro sign is 0x80 there.
    {"mime4j-testmsgs/qp-body", {{}, {{"7bit content with euro \x80 symbol "}}}},
    // Only a line that holds the delimiter and nothing else (but blanks) counts as a boundary, so
    // "--boundary junk" delimits nothing and the whole text stays in the preamble.
    {"mime4j-testmsgs/ending-boundaries", {0, {}}},
    // A boundary of 7,100 characters (the limit is 70) is not recognised either.
    {"mime4j-testmsgs/very-very-long-boundary", {0, {}}},
    // A part with neither header nor content is no part.
    {"mime4j-testmsgs/multipartemptypart", {0, {}}},
};

void CheckCorpusMessage(const CorpusMessage& c) {
    fl::test::TempDir dir;
    {
        TIdMessage message;
        ReadResult result =
            ReadMessage(ReadFileBytes(MimeCorpus() / c.message), dir.path(), message);
        ASSERT_TRUE(result.ok()) << result.Error;
        std::vector<Leaf> leaves;
        Flatten(message, dir.path(), leaves);

        const fs::path treeFile = MimeCorpus() / c.decodedTree;
        const std::string tree = ReadFileBytes(treeFile);
        std::vector<std::string> expected;
        const std::regex body("<(text|binary)-body name=\"([^\"]+)\"/>");
        for (std::sregex_iterator it(tree.begin(), tree.end(), body), end; it != end; ++it) {
            expected.push_back(ReadFileBytes(treeFile.parent_path() / (*it)[2].str()));
        }
        const auto own = kOwnPolicy.find(c.id);
        const OwnPolicy policy = own != kOwnPolicy.end() ? own->second : OwnPolicy{};
        ASSERT_EQ(leaves.size(), policy.leaves.value_or(expected.size()));
        for (size_t i = 0; i < leaves.size() && !policy.leaves; ++i) {
            SCOPED_TRACE("leaf " + std::to_string(i));
            if (!leaves[i].isBody) {
                EXPECT_EQ(leaves[i].data, expected[i]);
            } else {
                EXPECT_EQ(leaves[i].lines, policy.body.value_or(SplitLines(expected[i])));
            }
        }
    }
    EXPECT_TRUE(fl::test::FilesIn(dir.path()).empty());
}

// The messages are listed at run time: the corpora may be missing where tests are only listed.
TEST(Corpus, EveryMessageReadsIntoTheExpectedParts) {
    FL_REQUIRE_CORPORA();
    const std::vector<CorpusMessage> messages = LoadManifest();
    EXPECT_EQ(messages.size(), 32u);
    for (const CorpusMessage& message : messages) {
        SCOPED_TRACE(message.id);
        CheckCorpusMessage(message);
    }
}

// JSON string contents: the escapes the examples file uses, \uXXXX included (BMP only).
std::string JsonUnescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'u' && i + 4 < s.size()) {
            const unsigned cp = std::stoul(s.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        } else {
            out += e;
        }
    }
    return out;
}

std::string CollapseBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    }
    return out;
}

TEST(Rfc2047Examples, DecodeToTheDisplayedText) {
    FL_REQUIRE_CORPORA();
    const std::string examples = ReadFileBytes(MimeCorpus() / "rfc2047-examples.json");
    const std::regex vector(
        "\"encoded\": \"((?:[^\"\\\\]|\\\\.)*)\",\\s*\"displayed\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    fl::test::TempDir dir;
    int count = 0;
    for (std::sregex_iterator it(examples.begin(), examples.end(), vector), end; it != end; ++it) {
        const std::string encoded = JsonUnescape((*it)[1].str());
        const std::string displayed = JsonUnescape((*it)[2].str());
        SCOPED_TRACE(encoded);
        TIdMessage message;
        ASSERT_TRUE(ReadMessage("Subject: " + encoded + "\r\n\r\n", dir.path(), message).ok());
        // The displayed form shows a run of blanks (left by unfolding) as one.
        EXPECT_EQ(CollapseBlanks(message.Subject), Utf8ToWindows1252(displayed));
        ++count;
    }
    EXPECT_EQ(count, 17);
}

}  // namespace
}  // namespace mime
