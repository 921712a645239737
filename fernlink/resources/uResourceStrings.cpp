#include "fernlink/resources/uResourceStrings.h"

#include <array>

namespace fernlink {
namespace {

struct TStringResource {
    int Id;
    std::string_view Name;
    std::string_view Text;
};

constexpr std::array kStringTable = {
    TStringResource{IDS_ALL_USERS, "IDS_ALL_USERS", "All users"},
    TStringResource{IDS_ALL_DOMAIN_USERS, "IDS_ALL_DOMAIN_USERS", "All domain users"},
    TStringResource{IDS_OK, "IDS_OK", "OK"},
    TStringResource{IDS_CANCEL, "IDS_CANCEL", "Cancel"},
    TStringResource{IDS_ABOUT, "IDS_ABOUT", "About"},
    TStringResource{IDS_VERSION, "IDS_VERSION", "Version"},
    TStringResource{IDS_WEB_ADDRESS, "IDS_WEB_ADDRESS", "www.tarnwell.example"},
    TStringResource{IDS_MAILBOXES, "IDS_MAILBOXES", "Mailboxes"},
    TStringResource{IDS_MAILBOX, "IDS_MAILBOX", "Mailbox"},
    TStringResource{IDS_PASSWORD_REQUIRED, "IDS_PASSWORD_REQUIRED", "Password required"},
    TStringResource{IDS_ENTER_PASSWORD_FOR, "IDS_ENTER_PASSWORD_FOR", "Enter the password for"},
    TStringResource{IDS_CONNECTING_TO, "IDS_CONNECTING_TO", "Connecting to"},
    TStringResource{IDS_LOADING_FOLDERS, "IDS_LOADING_FOLDERS", "Loading GroupWare folders..."},
    TStringResource{IDS_FAILED_TO_CONNECT, "IDS_FAILED_TO_CONNECT", "Failed to connect to"},
    TStringResource{IDS_LOADING_REMOTE_IDS, "IDS_LOADING_REMOTE_IDS",
                    "Loading remote message identifiers..."},
    TStringResource{IDS_DOWNLOADING, "IDS_DOWNLOADING", "Downloading remote messages..."},
    TStringResource{IDS_UPLOADING, "IDS_UPLOADING", "Uploading local messages..."},
    TStringResource{IDS_NO_DELETE_PERMISSION, "IDS_NO_DELETE_PERMISSION",
                    "You do not have permission to delete items."},
    TStringResource{IDS_NO_CHANGE_PERMISSION, "IDS_NO_CHANGE_PERMISSION",
                    "You do not have permission to change items.  Your changes have been moved to "
                    "Deleted Items."},
    TStringResource{IDS_NO_ADD_PERMISSION, "IDS_NO_ADD_PERMISSION",
                    "You do not have permission to add items.  Your additions have been moved to "
                    "Deleted Items."},
    TStringResource{IDS_UPLOAD_ERROR, "IDS_UPLOAD_ERROR", "There was an error uploading messages."},
    TStringResource{IDS_IMPORT_ERROR, "IDS_IMPORT_ERROR",
                    "There was an error importing a remote message:"},
    TStringResource{IDS_REMOTE_HEADERS, "IDS_REMOTE_HEADERS", "Remote message headers:"},
    TStringResource{IDS_DOWNLOAD_ERROR, "IDS_DOWNLOAD_ERROR", "Download error"},
    TStringResource{IDS_RENAME_FOLDER_FAILED, "IDS_RENAME_FOLDER_FAILED",
                    "Could not rename folder from"},
    TStringResource{IDS_RENAME_FOLDER_TO, "IDS_RENAME_FOLDER_TO", "to"},
    TStringResource{IDS_PLUGIN_UPDATE, "IDS_PLUGIN_UPDATE", "GroupWare Plugin Update"},
    TStringResource{IDS_UPDATE_OFFER, "IDS_UPDATE_OFFER",
                    "A newer version of the GroupWare Plugin is available.  Would you like to "
                    "download and install it now?"},
    TStringResource{IDS_UPDATE_DOWNLOAD_FAILED, "IDS_UPDATE_DOWNLOAD_FAILED",
                    "The GroupWare Plugin could not be downloaded from the server."},
    TStringResource{IDS_UPDATE_READY, "IDS_UPDATE_READY",
                    "The GroupWare Plugin is ready to install.  Outlook will shut down and then "
                    "restart after the installation is complete."},
    TStringResource{IDS_UPDATE_ERROR, "IDS_UPDATE_ERROR", "Error"},
    TStringResource{IDS_SYNC_MANAGER, "IDS_SYNC_MANAGER", "Corvane GroupWare Sync Manager"},
    TStringResource{IDS_HIDE, "IDS_HIDE", "Hide"},
    TStringResource{IDS_COLUMN_FOLDER, "IDS_COLUMN_FOLDER", "Folder"},
    TStringResource{IDS_COLUMN_PROGRESS, "IDS_COLUMN_PROGRESS", "Progress"},
    TStringResource{IDS_COLUMN_STATUS, "IDS_COLUMN_STATUS", "Status"},
    TStringResource{IDS_SHOW_SYNC_MANAGER, "IDS_SHOW_SYNC_MANAGER", "Show Sync Manager"},
    TStringResource{IDS_ABOUT_GROUPWARE, "IDS_ABOUT_GROUPWARE", "About Corvane GroupWare"},
    TStringResource{IDS_SYNC_ERRORS_IN, "IDS_SYNC_ERRORS_IN",
                    "Errors were returned while synchronizing folder "},
};

}  // namespace

std::string_view LoadResString(int id) {
    for (const TStringResource& entry : kStringTable) {
        if (entry.Id == id) return entry.Text;
    }
    return {};
}

std::string_view LoadResString(std::string_view name) {
    for (const TStringResource& entry : kStringTable) {
        if (entry.Name == name) return entry.Text;
    }
    return {};
}

}  // namespace fernlink
