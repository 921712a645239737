/*
 * Plain text constants for the folder synchronisation's status line, permission notices and upload
 * and download errors. They carry no formatting or placeholders, so any reason or header lines
 * shown with them are added by the caller.
 */
#pragma once

// Texts the folder synchronisation shows the user, kept in one place until they join the plug-in's
// string table.
namespace fernlink {

inline constexpr const char* kTextLoadingRemoteIds = "Loading remote message identifiers...";
inline constexpr const char* kTextDownloading = "Downloading remote messages...";
inline constexpr const char* kTextUploading = "Uploading local messages...";
inline constexpr const char* kTextNoDeletePermission =
    "You do not have permission to delete items.";
// The two spaces after each full stop in this text and the next are part of the string as shown.
inline constexpr const char* kTextNoChangePermission =
    "You do not have permission to change items.  Your changes have been moved to Deleted Items.";
inline constexpr const char* kTextNoAddPermission =
    "You do not have permission to add items.  Your additions have been moved to Deleted Items.";
inline constexpr const char* kTextUploadError = "There was an error uploading messages.";
inline constexpr const char* kTextImportError = "There was an error importing a remote message:";
inline constexpr const char* kTextRemoteHeaders = "Remote message headers:";
inline constexpr const char* kTextDownloadErrorCaption = "Download error";

}  // namespace fernlink
