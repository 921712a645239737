#include "tools/tnef-tool/attachment_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/file_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/streamed_value.h"
#include "platform/mapi/tags.h"

namespace tnef_tool {
namespace {

using namespace mapi;

// Longest file name written, in bytes.
constexpr std::size_t kMaxName = 200;

std::string UnicodeText(IMAPIProp* object, PropTag tag) {
    PropValue value;
    if (HrGetOneProp(object, CHANGE_PROP_TYPE(tag, PT_UNICODE), value) != S_OK) return {};
    const auto* text = value.As<std::u16string>();
    return text ? Utf16ToUtf8(*text) : std::string();
}

// Creates a new file in `dir` for `name`, or for the first of name-1.ext, name-2.ext ... that is
// free.
int CreateUnique(const std::filesystem::path& dir, const std::string& name,
                 std::filesystem::path& chosen) {
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
    for (int n = 0; n < 10000; ++n) {
        chosen = dir / (n == 0 ? name : stem + "-" + std::to_string(n) + extension);
        int fd = ::open(chosen.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

HRESULT WriteFile(const std::filesystem::path& dir, const std::string& name, const Binary& data,
                  std::ostream& out, std::string& error) {
    // Each line names the file and the attachment's own name, which differ when it was taken.
    std::filesystem::path path;
    int fd = CreateUnique(dir, name, path);
    if (fd < 0) {
        error = "cannot create " + path.string() + ": " + std::strerror(errno);
        return MAPI_E_DISK_ERROR;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return MAPI_E_DISK_ERROR;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return MAPI_E_DISK_ERROR;
    }
    out << "Wrote " << path.string() << " (" << data.size() << " bytes) for \"" << name << "\"\n";
    return S_OK;
}

HRESULT WriteEmbedded(IMessage* embedded, const std::filesystem::path& dir, const std::string& name,
                      std::ostream& out, std::string& error) {
    std::filesystem::path path;
    int fd = CreateUnique(dir, name, path);
    if (fd < 0) {
        error = "cannot create " + path.string() + ": " + std::strerror(errno);
        return MAPI_E_DISK_ERROR;
    }
    ::close(fd);
    com::Ptr<com::IStream> file;
    HRESULT hr = com::OpenFileStream(path, com::FileStreamMode::kCreate, file);
    com::Ptr<ITnef> tnef;
    if (com::Succeeded(hr)) {
        hr = OpenTnefStreamEx(nullptr, file.get(), "winmail.dat", TNEF_ENCODE, embedded, 0, nullptr,
                              tnef);
    }
    if (com::Succeeded(hr)) hr = tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr);
    if (com::Succeeded(hr)) hr = tnef->Finish(0, nullptr, nullptr);
    if (com::Succeeded(hr)) hr = file->Commit(com::STGC_DEFAULT);
    if (com::Failed(hr)) {
        error = "cannot write the embedded message to " + path.string() + " (" +
                com::HResultName(hr) + ")";
        return hr;
    }
    out << "Wrote " << path.string() << " (embedded message as TNEF) for \"" << name << "\"\n";
    return S_OK;
}

}  // namespace

std::string SafeFileName(std::string_view name, const std::string& fallback) {
    auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string out;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F || c == ':') ? '_' : c;
    }
    std::size_t dots = out.find_first_not_of('.');
    out.erase(0, dots == std::string::npos ? out.size() : dots);
    if (out.size() > kMaxName) {
        std::size_t cut = kMaxName;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        out.resize(cut);
    }
    return out.empty() ? fallback : out;
}

HRESULT ExtractAttachments(IMessage* message, const std::filesystem::path& dir, std::ostream& out,
                           std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return MAPI_E_DISK_ERROR;
    }
    com::Ptr<IMAPITable> table;
    HRESULT hr = message->GetAttachmentTable(0, table);
    RowSet rows;
    const PropTagArray columns{PR_ATTACH_NUM};
    if (com::Succeeded(hr)) hr = HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) {
        error = "cannot read the attachments (" + com::HResultName(hr) + ")";
        return hr;
    }
    int position = 0;
    for (const Row& row : rows) {
        ++position;
        const auto* num = row[0].As<std::int32_t>();
        com::Ptr<IAttach> attach;
        if (num) hr = message->OpenAttach(static_cast<ULONG>(*num), nullptr, 0, attach);
        if (!num || com::Failed(hr)) {
            error = "cannot open attachment " + std::to_string(position);
            return com::Failed(hr) ? hr : MAPI_E_CORRUPT_DATA;
        }
        std::string name = UnicodeText(attach.get(), PR_ATTACH_LONG_FILENAME);
        if (name.empty()) name = UnicodeText(attach.get(), PR_ATTACH_FILENAME);
        if (name.empty()) name = UnicodeText(attach.get(), PR_DISPLAY_NAME);
        name = SafeFileName(name, "attachment-" + std::to_string(position));

        // Through a stream: GetProps refuses values as large as most attachments.
        PropValue data;
        if (ReadStreamedValue(attach.get(), PR_ATTACH_DATA_BIN, data) == S_OK) {
            hr = WriteFile(dir, name, *data.As<Binary>(), out, error);
            if (com::Failed(hr)) return hr;
            continue;
        }
        com::Ptr<com::IUnknown> object;
        if (attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object) == S_OK) {
            hr = WriteEmbedded(object.As<IMessage>().get(), dir, name + ".tnef", out, error);
            if (com::Failed(hr)) return hr;
        }
    }
    return S_OK;
}

}  // namespace tnef_tool
