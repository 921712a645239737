/*
 * Holds the plug-in's user-visible texts in one constant table and finds them either by numeric
 * identifier or by the identifier's name spelled as text. Each entry ties an IDS_ constant to its
 * own name and its English text. Both lookups scan the table from the start and return a view of
 * the text. The texts are string literals, so a returned view stays valid for the whole run of the
 * program and needs no copy or lifetime care from the caller.
 */
#include "fernlink/resources/uResourceStrings.h"

#include <array>

namespace fernlink {
namespace {

// One row of the table holds three things: the numeric identifier used by LoadResString(int), the
// name used by LoadResString(std::string_view), and the text that both return. All three are
// constants or literals, which lets the whole table be constexpr and built at compile time.
struct TStringResource {
    // Matched with ==. Nothing here checks that identifiers are distinct, so when two rows share
    // one, the earlier row wins.
    int Id;
    // The identifier's name repeated as text. Nothing ties it to `Id`: a misspelt Name breaks only
    // lookups by name, and lookup by id still works.
    std::string_view Name;
    // Returned byte for byte. Leading and trailing spaces, as in IDS_FOPT_MANUAL_SYNC,
    // IDS_FOPT_BUTTON and IDS_SYNC_ERRORS_IN, are part of the text, and editing them changes what
    // every caller receives. No row has empty text, so an empty result always means the entry was
    // not found.
    std::string_view Text;
};

// std::array deduces its element type and length from the initializers, so adding a row needs no
// size change anywhere. Order matters only for a repeated id or name, where the first match wins.
// Several rows share a text under different identifiers, such as "Add", "Error" and "Create a new
// PST file". Lookups never merge these rows; each identifier finds its own.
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
    TStringResource{IDS_MBX_INSTALLED, "IDS_MBX_INSTALLED",
                    "The following Corvane GroupWare mailboxes are installed:"},
    TStringResource{IDS_MBX_OPTIONS, "IDS_MBX_OPTIONS", "Options"},
    TStringResource{IDS_MBX_ADD, "IDS_MBX_ADD", "Add"},
    TStringResource{IDS_MBX_DELETE, "IDS_MBX_DELETE", "Delete"},
    TStringResource{IDS_MBX_PST_FILE, "IDS_MBX_PST_FILE", "PST File:"},
    TStringResource{IDS_MBX_PAGE_CAPTION, "IDS_MBX_PAGE_CAPTION", "Corvane GroupWare Options"},
    TStringResource{IDS_MBX_ADD_FAILED, "IDS_MBX_ADD_FAILED", "Could not add new mailbox:"},
    TStringResource{IDS_MBX_ERROR, "IDS_MBX_ERROR", "Error"},
    TStringResource{IDS_MBX_DEFAULT_NAME, "IDS_MBX_DEFAULT_NAME", "GroupWare Mailbox"},
    TStringResource{IDS_MBX_NEW_PST, "IDS_MBX_NEW_PST", "Create a new PST file"},
    TStringResource{IDS_MBX_LOCATION, "IDS_MBX_LOCATION",
                    "Location of the PST file where mailbox contents will be stored:"},
    TStringResource{IDS_MBX_NAME_OF_MAILBOX, "IDS_MBX_NAME_OF_MAILBOX",
                    "The name of the mailbox as it will be displayed in Outlook:"},
    TStringResource{IDS_MBX_EXISTING_PST, "IDS_MBX_EXISTING_PST", "Use an existing PST file"},
    TStringResource{
        IDS_MBX_EXISTING_NOTE, "IDS_MBX_EXISTING_NOTE",
        "Note: All existing GroupWare folders and items will be uploaded to the server."},
    TStringResource{IDS_MBX_ADD_CAPTION, "IDS_MBX_ADD_CAPTION", "Add new GroupWare Mailbox"},
    TStringResource{IDS_MBX_UNMAP, "IDS_MBX_UNMAP", "Unmap GroupWare from the PST file"},
    TStringResource{IDS_MBX_REMOVE_PST, "IDS_MBX_REMOVE_PST",
                    "Remove PST file from the current profile"},
    TStringResource{IDS_MBX_DELETE_CAPTION, "IDS_MBX_DELETE_CAPTION", "Delete Mailbox"},
    TStringResource{IDS_FOPT_SYNC_FOLDER, "IDS_FOPT_SYNC_FOLDER", "Synchronize this folder"},
    TStringResource{IDS_FOPT_WHEN_OPENING, "IDS_FOPT_WHEN_OPENING", "When opening this folder"},
    TStringResource{IDS_FOPT_WHEN_LEAVING, "IDS_FOPT_WHEN_LEAVING", "When leaving this folder"},
    TStringResource{IDS_FOPT_WHEN_STARTS_EXITS, "IDS_FOPT_WHEN_STARTS_EXITS",
                    "When Outlook starts up and exits"},
    TStringResource{IDS_FOPT_EVERY, "IDS_FOPT_EVERY", "Every"},
    TStringResource{IDS_FOPT_MINUTES, "IDS_FOPT_MINUTES", "minutes"},
    TStringResource{IDS_FOPT_MANUAL_SYNC, "IDS_FOPT_MANUAL_SYNC", "Synchronize manually with the "},
    TStringResource{IDS_FOPT_SYNCHRONIZE, "IDS_FOPT_SYNCHRONIZE", "Synchronize"},
    TStringResource{IDS_FOPT_BUTTON, "IDS_FOPT_BUTTON", " button"},
    TStringResource{IDS_FOPT_PERMISSIONS, "IDS_FOPT_PERMISSIONS", "Permissions"},
    TStringResource{IDS_FOPT_FOLDER_VISIBLE, "IDS_FOPT_FOLDER_VISIBLE", "Folder visible"},
    TStringResource{IDS_FOPT_READ_ITEMS, "IDS_FOPT_READ_ITEMS", "Read items"},
    TStringResource{IDS_FOPT_ADD_ITEMS, "IDS_FOPT_ADD_ITEMS", "Add items"},
    TStringResource{IDS_FOPT_EDIT_HINT, "IDS_FOPT_EDIT_HINT",
                    "For Edit permission, enable Add and Delete permissions"},
    TStringResource{IDS_FOPT_DELETE_ITEMS, "IDS_FOPT_DELETE_ITEMS", "Delete items"},
    TStringResource{IDS_FOPT_CREATE_SUBFOLDERS, "IDS_FOPT_CREATE_SUBFOLDERS", "Create subfolders"},
    TStringResource{IDS_FOPT_ADMINISTER, "IDS_FOPT_ADMINISTER", "Administer"},
    TStringResource{IDS_FOPT_LAST_SYNC, "IDS_FOPT_LAST_SYNC", "Last synchronized on"},
    TStringResource{IDS_FOPT_SYNC_NOW, "IDS_FOPT_SYNC_NOW", "Synchronize now"},
    TStringResource{IDS_FOPT_MAILBOX_OPTIONS, "IDS_FOPT_MAILBOX_OPTIONS", "Mailbox Options"},
    TStringResource{IDS_FOPT_ADD, "IDS_FOPT_ADD", "Add"},
    TStringResource{IDS_FOPT_REMOVE, "IDS_FOPT_REMOVE", "Remove"},
    TStringResource{IDS_FOPT_PAGE_CAPTION, "IDS_FOPT_PAGE_CAPTION",
                    "Corvane GroupWare Folder Options"},
    TStringResource{IDS_FOPT_ALREADY_SYNCING, "IDS_FOPT_ALREADY_SYNCING",
                    "This folder is already being synchronized"},
    TStringResource{IDS_FOPT_BOX_CAPTION, "IDS_FOPT_BOX_CAPTION", "Corvane GroupWare"},
    TStringResource{IDS_FOPT_ADD_USER_CAPTION, "IDS_FOPT_ADD_USER_CAPTION", "Add New User"},
    TStringResource{IDS_FOPT_ADD_USER_PROMPT, "IDS_FOPT_ADD_USER_PROMPT",
                    "Add this user to the folder permissions list:"},
    TStringResource{IDS_SYNC_MANAGER, "IDS_SYNC_MANAGER", "Corvane GroupWare Sync Manager"},
    TStringResource{IDS_HIDE, "IDS_HIDE", "Hide"},
    TStringResource{IDS_COLUMN_FOLDER, "IDS_COLUMN_FOLDER", "Folder"},
    TStringResource{IDS_COLUMN_PROGRESS, "IDS_COLUMN_PROGRESS", "Progress"},
    TStringResource{IDS_COLUMN_STATUS, "IDS_COLUMN_STATUS", "Status"},
    TStringResource{IDS_SHOW_SYNC_MANAGER, "IDS_SHOW_SYNC_MANAGER", "Show Sync Manager"},
    TStringResource{IDS_ABOUT_GROUPWARE, "IDS_ABOUT_GROUPWARE", "About Corvane GroupWare"},
    TStringResource{IDS_SYNC_ERRORS_IN, "IDS_SYNC_ERRORS_IN",
                    "Errors were returned while synchronizing folder "},
    TStringResource{IDS_WIZARD_CAPTION, "IDS_WIZARD_CAPTION", "Corvane GroupWare Wizard"},
    TStringResource{IDS_WIZARD_THANK_YOU, "IDS_WIZARD_THANK_YOU",
                    "Thank you for using Corvane GroupWare."},
    TStringResource{
        IDS_WIZARD_THIS_WIZARD, "IDS_WIZARD_THIS_WIZARD",
        "This wizard will guide you through the steps required to connect to an Corvane server and "
        "start sharing Outlook data, such as contacts, appointments, tasks, etc."},
    TStringResource{IDS_WIZARD_WILL_PROMPT, "IDS_WIZARD_WILL_PROMPT",
                    "The wizard will prompt you for the following information:"},
    TStringResource{
        IDS_WIZARD_NUMBER1, "IDS_WIZARD_NUMBER1",
        "1. Host name of the Corvane server, your login name and (optionally) password."},
    TStringResource{
        IDS_WIZARD_NUMBER2, "IDS_WIZARD_NUMBER2",
        "2. Location of the PST (Personal Storage) file you will use to store shared Outlook "
        "items. You can either create a new PST file or reuse an existing file."},
    TStringResource{
        IDS_WIZARD_IF_YOU_DO_NOT_KNOW, "IDS_WIZARD_IF_YOU_DO_NOT_KNOW",
        "If you do not know any of the above settings, or have already set up GroupWare for use "
        "with this profile, you can cancel the wizard by clicking \"Cancel\" at any time."},
    TStringResource{IDS_WIZARD_WELCOME_NEXT, "IDS_WIZARD_WELCOME_NEXT",
                    "Click \"Next\" to start configuring Corvane GroupWare."},
    TStringResource{IDS_WIZARD_PLEASE_SPECIFY, "IDS_WIZARD_PLEASE_SPECIFY",
                    "Please specify an Corvane server you will use to share Outlook items:"},
    TStringResource{IDS_HOSTNAME, "IDS_HOSTNAME", "Hostname:"},
    TStringResource{IDS_PORT, "IDS_PORT", "Port:"},
    TStringResource{IDS_LOGIN, "IDS_LOGIN", "Login:"},
    TStringResource{IDS_PASSWORD, "IDS_PASSWORD", "Password:"},
    TStringResource{IDS_REMEMBER_PASSWORD, "IDS_REMEMBER_PASSWORD", "Remember password"},
    TStringResource{IDS_TEST_CONNECTION, "IDS_TEST_CONNECTION", "Test connection"},
    TStringResource{IDS_WIZARD_SPECIFY_PST, "IDS_WIZARD_SPECIFY_PST",
                    "Please specify the PST (Personal Storage) file you will use to locally store "
                    "shared Outlook items:"},
    TStringResource{IDS_WIZARD_ADD_NEW_PST, "IDS_WIZARD_ADD_NEW_PST", "Create a new PST file"},
    TStringResource{IDS_WIZARD_USE_EXISTING_PST, "IDS_WIZARD_USE_EXISTING_PST",
                    "Use an existing PST file"},
    TStringResource{IDS_WIZARD_FINISHED, "IDS_WIZARD_FINISHED",
                    "Corvane GroupWare is now configured and ready to use."},
    TStringResource{IDS_WIZARD_CLICK_FINISH, "IDS_WIZARD_CLICK_FINISH",
                    "Click \"Finish\" to return to Outlook."},
    TStringResource{
        IDS_WIZARD_TIP, "IDS_WIZARD_TIP",
        "Tip: to allow other users to see your shared folders, right click on the folder you want "
        "to share, go to the \"Corvane GroupWare Folder Options\" tab and click \"Add\"."},
    TStringResource{IDS_WIZARD_TOOLS_MESSAGE, "IDS_WIZARD_TOOLS_MESSAGE",
                    "You can also go to the \"Tools | Options | Corvane GroupWare\" tab in Outlook "
                    "to manage your Corvane GroupWare settings at any time."},
    TStringResource{IDS_NEXT, "IDS_NEXT", "Next"},
    TStringResource{IDS_FINISH, "IDS_FINISH", "Finish"},
    TStringResource{IDS_PREVIOUS, "IDS_PREVIOUS", "Previous"},
    TStringResource{
        IDS_WIZARD_NEED_SERVER, "IDS_WIZARD_NEED_SERVER",
        "You must specify an Corvane server name and login name before you can proceed."},
    TStringResource{IDS_WIZARD_NEED_PST, "IDS_WIZARD_NEED_PST",
                    "You must specify a PST file to be used for storing shared Outlook items "
                    "before you can proceed."},
    TStringResource{IDS_WIZARD_RUN_NEXT_TIME, "IDS_WIZARD_RUN_NEXT_TIME",
                    "Would you like to run the wizard next time you start Outlook?"},
    TStringResource{IDS_WIZARD_SETUP_FAILED, "IDS_WIZARD_SETUP_FAILED",
                    "Corvane GroupWare could not be set up:"},
    TStringResource{IDS_WIZARD_OFFERED_AGAIN, "IDS_WIZARD_OFFERED_AGAIN",
                    "The wizard will be offered again the next time you start Outlook."},
    TStringResource{IDS_SUCCESS, "IDS_SUCCESS", "Success"},
    TStringResource{IDS_CONNECTED, "IDS_CONNECTED", "Successfully connected to the server."},
    TStringResource{IDS_FAILURE, "IDS_FAILURE", "Failure"},
    TStringResource{IDS_COULD_NOT_CONNECT, "IDS_COULD_NOT_CONNECT",
                    "Could not connect to the server:"},
    TStringResource{IDS_STORE_OPTIONS_CAPTION, "IDS_STORE_OPTIONS_CAPTION",
                    "Corvane GroupWare Mailbox Information"},
    TStringResource{IDS_MAP_THIS_STORE, "IDS_MAP_THIS_STORE",
                    "Map this store to the following Corvane server:"},
    TStringResource{IDS_BTN_MAILBOXES, "IDS_BTN_MAILBOXES", "GroupWare Mailboxes"},
    TStringResource{IDS_BTN_MAILBOXES_HINT, "IDS_BTN_MAILBOXES_HINT", "Manage GroupWare mailboxes"},
    TStringResource{IDS_BTN_MAILBOX, "IDS_BTN_MAILBOX", "Mailbox"},
    TStringResource{IDS_BTN_MAILBOX_HINT, "IDS_BTN_MAILBOX_HINT",
                    "Configure the current GroupWare mailbox"},
    TStringResource{IDS_BTN_FOLDER, "IDS_BTN_FOLDER", "Folder"},
    TStringResource{IDS_BTN_FOLDER_HINT, "IDS_BTN_FOLDER_HINT",
                    "Configure the GroupWare folder options"},
    TStringResource{IDS_BTN_SYNC, "IDS_BTN_SYNC", "Synchronize"},
    TStringResource{IDS_BTN_SYNC_HINT, "IDS_BTN_SYNC_HINT", "Synchronize this folder"},
    TStringResource{IDS_BTN_ABOUT, "IDS_BTN_ABOUT", "About"},
    TStringResource{IDS_BTN_ABOUT_HINT, "IDS_BTN_ABOUT_HINT", "About Corvane GroupWare"},
};

}  // namespace

// Finds a text by numeric identifier by scanning the rows in order and returning the first whose
// Id equals `id`. An id with no row yields an empty view rather than an error, so a caller that
// shows the result shows nothing.
std::string_view LoadResString(int id) {
    for (const TStringResource& entry : kStringTable) {
        if (entry.Id == id) return entry.Text;
    }
    // Empty on a miss. Because no row has empty text, a size of zero is the test for not found.
    return {};
}

// Finds a text by the identifier's name; for example "IDS_OK" gives "OK". The comparison is exact
// and case-sensitive, so "ids_ok", or the name with spaces around it, matches nothing and gives an
// empty view.
std::string_view LoadResString(std::string_view name) {
    for (const TStringResource& entry : kStringTable) {
        // Compares against Name, not Text, so passing a text such as "OK" finds nothing.
        if (entry.Name == name) return entry.Text;
    }
    // The same miss result as lookup by id.
    return {};
}

}  // namespace fernlink
