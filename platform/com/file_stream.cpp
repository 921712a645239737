#include "platform/com/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/com/object.h"

namespace com {
namespace {

class FileStream final : public Object<IStream> {
public:
    FileStream(int fd, bool writable) : fd_(fd), writable_(writable) {}
    ~FileStream() override { ::close(fd_); }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (read) *read = 0;
        if (buffer == nullptr && size > 0) return STG_E_INVALIDPOINTER;
        ULONG done = 0;
        while (done < size) {
            ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(position_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return STG_E_READFAULT;
            if (n == 0) break;
            done += static_cast<ULONG>(n);
        }
        position_ += done;
        if (read) *read = done;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (written) *written = 0;
        if (!writable_) return STG_E_ACCESSDENIED;
        if (buffer == nullptr && size > 0) return STG_E_INVALIDPOINTER;
        ULONG done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, size - done,
                                 static_cast<off_t>(position_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                position_ += done;
                if (written) *written = done;
                return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
            }
            done += static_cast<ULONG>(n);
        }
        position_ += done;
        if (written) *written = done;
        return S_OK;
    }

    HRESULT Seek(std::int64_t move, ULONG origin, std::uint64_t* new_position) override {
        std::int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<std::int64_t>(position_);
                break;
            case STREAM_SEEK_END: {
                struct stat st {};
                if (::fstat(fd_, &st) != 0) return STG_E_INVALIDFUNCTION;
                base = st.st_size;
                break;
            }
            default:
                return STG_E_INVALIDFUNCTION;
        }
        if ((move < 0 && base + move < 0) ||
            (move > 0 && base > std::numeric_limits<std::int64_t>::max() - move)) {
            return STG_E_INVALIDFUNCTION;
        }
        position_ = static_cast<std::uint64_t>(base + move);
        if (new_position) *new_position = position_;
        return S_OK;
    }

    HRESULT SetSize(std::uint64_t size) override {
        if (!writable_) return STG_E_ACCESSDENIED;
        if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            return STG_E_MEDIUMFULL;
        }
        return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read,
                   std::uint64_t* written) override {
        return CopyStreamData(this, target, size, read, written);
    }

    HRESULT Commit(ULONG) override {
        if (!writable_) return S_OK;
        return ::fdatasync(fd_) == 0 ? S_OK : STG_E_WRITEFAULT;
    }
    HRESULT Revert() override { return S_OK; }

    HRESULT Stat(STATSTG* stat, ULONG) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return STG_E_ACCESSDENIED;
        stat->cbSize = static_cast<std::uint64_t>(st.st_size);
        return S_OK;
    }

private:
    int fd_;
    bool writable_;
    std::uint64_t position_ = 0;
};

}  // namespace

HRESULT OpenFileStream(const std::filesystem::path& path, FileStreamMode mode,
                       Ptr<IStream>& stream) {
    stream.reset();
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileStreamMode::kRead:
            flags |= O_RDONLY;
            break;
        case FileStreamMode::kReadWrite:
            flags |= O_RDWR;
            break;
        case FileStreamMode::kCreate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return errno == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    stream = MakeObject<FileStream>(fd, mode != FileStreamMode::kRead);
    return S_OK;
}

}  // namespace com
