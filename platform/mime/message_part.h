#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mime/header_list.h"

namespace mime {

class TIdText;
class TIdAttachment;

// One part of a multipart message: either a text part or an attachment part.
class TIdMessagePart {
public:
    virtual ~TIdMessagePart() = default;
    TIdMessagePart(const TIdMessagePart&) = delete;
    TIdMessagePart& operator=(const TIdMessagePart&) = delete;

    // The full "Content-Type" value, parameters included; empty when the part had none.
    std::string ContentType;
    // The part's own header fields (and, for a parsed part, its header lines as received).
    HeaderList Headers;

    virtual bool IsAttachment() const = 0;
    // The part as its kind, or nullptr when it is of the other kind.
    TIdText* AsText();
    const TIdText* AsText() const;
    TIdAttachment* AsAttachment();
    const TIdAttachment* AsAttachment() const;

protected:
    TIdMessagePart() = default;
};

// A part whose content is held in memory: its decoded lines and the same decoded bytes.
// Lines of a text/* part are in the store's code page (Windows-1252); the bytes are the content as
// it was after undoing the transfer encoding, in the part's own character set.
class TIdText final : public TIdMessagePart {
public:
    TIdText() = default;
    bool IsAttachment() const override { return false; }

    std::vector<std::string> Lines;
    // A parsed text/* part's lines in UTF-8, whole whatever its character set; otherwise empty.
    std::vector<std::string> LinesUtf8;
    std::string Bytes;
};

// A part whose decoded data lies in a file. The attachment owns that file: the file is deleted
// when the attachment is destroyed, unless it was handed over with ReleaseStoredFile.
class TIdAttachment final : public TIdMessagePart {
public:
    TIdAttachment() = default;
    ~TIdAttachment() override;
    bool IsAttachment() const override { return true; }

    // The file name the part carries (Windows-1252), empty when it names none.
    std::string FileName;
    // A parsed part's file name in UTF-8 (encoded words and RFC 2231 values decoded whole).
    std::string FileNameUtf8;

    // The path of the file that holds the decoded data; empty when there is none.
    const std::filesystem::path& StoredPathName() const { return storedPath_; }

    // Makes `path` the stored file and takes ownership of it; a previously owned file is deleted.
    void SetStoredFile(std::filesystem::path path);

    // Hands the stored file over to the caller, who deletes it from now on; returns its path.
    // StoredPathName stays readable.
    std::filesystem::path ReleaseStoredFile();

    // Deletes the stored file now (if the attachment still owns it) and forgets it.
    void DeleteStoredFile();

private:
    std::filesystem::path storedPath_;
    bool ownsFile_ = false;
};

}  // namespace mime
