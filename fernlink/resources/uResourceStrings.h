#pragma once

#include <string_view>

// The string table of the plug-in's UI texts. Code shows these texts through LoadResString and
// never spells them itself, so a translation layer can later sit in one place. The English texts
// are kept exactly.
namespace fernlink {

// Identifiers of the string table.
inline constexpr int IDS_ALL_USERS = 1000;             // "All users"
inline constexpr int IDS_ALL_DOMAIN_USERS = 1001;      // "All domain users"
inline constexpr int IDS_OK = 1010;                    // "OK"
inline constexpr int IDS_CANCEL = 1011;                // "Cancel"
inline constexpr int IDS_ABOUT = 1012;                 // "About"
inline constexpr int IDS_VERSION = 1013;               // "Version"
inline constexpr int IDS_WEB_ADDRESS = 1014;           // the maker's web address
inline constexpr int IDS_MAILBOXES = 1020;             // "Mailboxes" (folder of new PST files)
inline constexpr int IDS_MAILBOX = 1021;               // "Mailbox" (name of new PST files)
inline constexpr int IDS_PASSWORD_REQUIRED = 1030;     // "Password required"
inline constexpr int IDS_ENTER_PASSWORD_FOR = 1031;    // "Enter the password for"
inline constexpr int IDS_CONNECTING_TO = 1040;         // "Connecting to"
inline constexpr int IDS_LOADING_FOLDERS = 1041;       // "Loading GroupWare folders..."
inline constexpr int IDS_FAILED_TO_CONNECT = 1042;     // "Failed to connect to"
inline constexpr int IDS_LOADING_REMOTE_IDS = 1043;    // "Loading remote message identifiers..."
inline constexpr int IDS_DOWNLOADING = 1044;           // "Downloading remote messages..."
inline constexpr int IDS_UPLOADING = 1045;             // "Uploading local messages..."
inline constexpr int IDS_NO_DELETE_PERMISSION = 1046;  // "You do not have permission to delete..."
inline constexpr int IDS_NO_CHANGE_PERMISSION = 1047;  // "... to change items.  Your changes ..."
inline constexpr int IDS_NO_ADD_PERMISSION = 1048;     // "... to add items.  Your additions ..."
inline constexpr int IDS_UPLOAD_ERROR = 1049;          // "There was an error uploading messages."
inline constexpr int IDS_IMPORT_ERROR = 1050;          // "There was an error importing a remote..."
inline constexpr int IDS_REMOTE_HEADERS = 1051;        // "Remote message headers:"
inline constexpr int IDS_DOWNLOAD_ERROR = 1052;        // "Download error" (message box caption)
inline constexpr int IDS_RENAME_FOLDER_FAILED = 1053;  // "Could not rename folder from" + old name
inline constexpr int IDS_RENAME_FOLDER_TO = 1054;      // "to" + new name, after the old name
inline constexpr int IDS_PLUGIN_UPDATE = 1060;         // "GroupWare Plugin Update" (box caption)
inline constexpr int IDS_UPDATE_OFFER = 1061;          // "A newer version ... install it now?"
inline constexpr int IDS_UPDATE_DOWNLOAD_FAILED = 1062;  // "... could not be downloaded ..."
inline constexpr int IDS_UPDATE_READY = 1063;  // "... ready to install.  Outlook will ..."
inline constexpr int IDS_UPDATE_ERROR = 1064;  // "Error" (caption of the failure box)
// The mailbox management page, its dialogs and the folder options page.
inline constexpr int IDS_MBX_INSTALLED = 1600;
inline constexpr int IDS_MBX_OPTIONS = 1601;
inline constexpr int IDS_MBX_ADD = 1602;
inline constexpr int IDS_MBX_DELETE = 1603;
inline constexpr int IDS_MBX_PST_FILE = 1604;
inline constexpr int IDS_MBX_PAGE_CAPTION = 1605;
inline constexpr int IDS_MBX_ADD_FAILED = 1606;
inline constexpr int IDS_MBX_ERROR = 1607;
inline constexpr int IDS_MBX_DEFAULT_NAME = 1608;
inline constexpr int IDS_MBX_NEW_PST = 1610;
inline constexpr int IDS_MBX_LOCATION = 1611;
inline constexpr int IDS_MBX_NAME_OF_MAILBOX = 1612;
inline constexpr int IDS_MBX_EXISTING_PST = 1613;
inline constexpr int IDS_MBX_EXISTING_NOTE = 1614;
inline constexpr int IDS_MBX_ADD_CAPTION = 1615;
inline constexpr int IDS_MBX_UNMAP = 1620;
inline constexpr int IDS_MBX_REMOVE_PST = 1621;
inline constexpr int IDS_MBX_DELETE_CAPTION = 1622;
inline constexpr int IDS_FOPT_SYNC_FOLDER = 1640;
inline constexpr int IDS_FOPT_WHEN_OPENING = 1641;
inline constexpr int IDS_FOPT_WHEN_LEAVING = 1642;
inline constexpr int IDS_FOPT_WHEN_STARTS_EXITS = 1643;
inline constexpr int IDS_FOPT_EVERY = 1644;
inline constexpr int IDS_FOPT_MINUTES = 1645;
inline constexpr int IDS_FOPT_MANUAL_SYNC = 1646;
inline constexpr int IDS_FOPT_SYNCHRONIZE = 1647;
inline constexpr int IDS_FOPT_BUTTON = 1648;
inline constexpr int IDS_FOPT_PERMISSIONS = 1649;
inline constexpr int IDS_FOPT_FOLDER_VISIBLE = 1650;
inline constexpr int IDS_FOPT_READ_ITEMS = 1651;
inline constexpr int IDS_FOPT_ADD_ITEMS = 1652;
inline constexpr int IDS_FOPT_EDIT_HINT = 1653;
inline constexpr int IDS_FOPT_DELETE_ITEMS = 1654;
inline constexpr int IDS_FOPT_CREATE_SUBFOLDERS = 1655;
inline constexpr int IDS_FOPT_ADMINISTER = 1656;
inline constexpr int IDS_FOPT_LAST_SYNC = 1657;
inline constexpr int IDS_FOPT_SYNC_NOW = 1658;
inline constexpr int IDS_FOPT_MAILBOX_OPTIONS = 1659;
inline constexpr int IDS_FOPT_ADD = 1660;
inline constexpr int IDS_FOPT_REMOVE = 1661;
inline constexpr int IDS_FOPT_PAGE_CAPTION = 1662;
inline constexpr int IDS_FOPT_ALREADY_SYNCING = 1663;
inline constexpr int IDS_FOPT_BOX_CAPTION = 1664;
inline constexpr int IDS_FOPT_ADD_USER_CAPTION = 1665;
inline constexpr int IDS_FOPT_ADD_USER_PROMPT = 1666;
inline constexpr int IDS_SYNC_MANAGER = 1100;       // "Corvane GroupWare Sync Manager"
inline constexpr int IDS_HIDE = 1101;               // "Hide"
inline constexpr int IDS_COLUMN_FOLDER = 1102;      // "Folder"
inline constexpr int IDS_COLUMN_PROGRESS = 1103;    // "Progress"
inline constexpr int IDS_COLUMN_STATUS = 1104;      // "Status"
inline constexpr int IDS_SHOW_SYNC_MANAGER = 1105;  // "Show Sync Manager"
inline constexpr int IDS_ABOUT_GROUPWARE = 1106;    // "About Corvane GroupWare"
inline constexpr int IDS_SYNC_ERRORS_IN = 1107;     // "Errors were returned while ... folder "
// The command bar's buttons: caption and tooltip of each, in the bar's order.
inline constexpr int IDS_BTN_MAILBOXES = 65280;       // "GroupWare Mailboxes"
inline constexpr int IDS_BTN_MAILBOXES_HINT = 65281;  // "Manage GroupWare mailboxes"
inline constexpr int IDS_BTN_MAILBOX = 65282;         // "Mailbox"
inline constexpr int IDS_BTN_MAILBOX_HINT = 65283;    // "Configure the current GroupWare mailbox"
inline constexpr int IDS_BTN_FOLDER = 65284;          // "Folder"
inline constexpr int IDS_BTN_FOLDER_HINT = 65285;     // "Configure the GroupWare folder options"
inline constexpr int IDS_BTN_SYNC = 65286;            // "Synchronize"
inline constexpr int IDS_BTN_SYNC_HINT = 65287;       // "Synchronize this folder"
inline constexpr int IDS_BTN_ABOUT = 65288;           // "About"
inline constexpr int IDS_BTN_ABOUT_HINT = 65289;      // "About Corvane GroupWare"

// Setup wizard and store options page.
inline constexpr int IDS_WIZARD_CAPTION = 1200;      // "Corvane GroupWare Wizard"
inline constexpr int IDS_WIZARD_THANK_YOU = 1201;    // "Thank you for using Corvane GroupWare."
inline constexpr int IDS_WIZARD_THIS_WIZARD = 1202;  // "This wizard will guide you through th..."
inline constexpr int IDS_WIZARD_WILL_PROMPT = 1203;  // "The wizard will prompt you for the fo..."
inline constexpr int IDS_WIZARD_NUMBER1 = 1204;      // "1. Host name of the Corvane server, y..."
inline constexpr int IDS_WIZARD_NUMBER2 = 1205;      // "2. Location of the PST (Personal Stor..."
inline constexpr int IDS_WIZARD_IF_YOU_DO_NOT_KNOW = 1206;
inline constexpr int IDS_WIZARD_WELCOME_NEXT = 1207;
inline constexpr int IDS_WIZARD_PLEASE_SPECIFY = 1208;
inline constexpr int IDS_HOSTNAME = 1209;            // "Hostname:"
inline constexpr int IDS_PORT = 1210;                // "Port:"
inline constexpr int IDS_LOGIN = 1211;               // "Login:"
inline constexpr int IDS_PASSWORD = 1212;            // "Password:"
inline constexpr int IDS_REMEMBER_PASSWORD = 1213;   // "Remember password"
inline constexpr int IDS_TEST_CONNECTION = 1214;     // "Test connection"
inline constexpr int IDS_WIZARD_SPECIFY_PST = 1215;  // "Please specify the PST (Personal Stor..."
inline constexpr int IDS_WIZARD_ADD_NEW_PST = 1216;  // "Create a new PST file"
inline constexpr int IDS_WIZARD_USE_EXISTING_PST = 1217;  // "Use an existing PST file"
inline constexpr int IDS_WIZARD_FINISHED = 1218;      // "Corvane GroupWare is now configured a..."
inline constexpr int IDS_WIZARD_CLICK_FINISH = 1219;  // "Click "Finish" to return to Outlook."
inline constexpr int IDS_WIZARD_TIP = 1220;           // "Tip: to allow other users to see your..."
inline constexpr int IDS_WIZARD_TOOLS_MESSAGE = 1221;
inline constexpr int IDS_NEXT = 1222;                // "Next"
inline constexpr int IDS_FINISH = 1223;              // "Finish"
inline constexpr int IDS_PREVIOUS = 1224;            // "Previous"
inline constexpr int IDS_WIZARD_NEED_SERVER = 1225;  // "You must specify an Corvane server na..."
inline constexpr int IDS_WIZARD_NEED_PST = 1226;     // "You must specify a PST file to be use..."
inline constexpr int IDS_WIZARD_RUN_NEXT_TIME = 1227;
inline constexpr int IDS_WIZARD_SETUP_FAILED = 1228;  // "Corvane GroupWare could not be set up:"
inline constexpr int IDS_WIZARD_OFFERED_AGAIN = 1229;
inline constexpr int IDS_SUCCESS = 1230;                // "Success"
inline constexpr int IDS_CONNECTED = 1231;              // "Successfully connected to the server."
inline constexpr int IDS_FAILURE = 1232;                // "Failure"
inline constexpr int IDS_COULD_NOT_CONNECT = 1233;      // "Could not connect to the server:"
inline constexpr int IDS_STORE_OPTIONS_CAPTION = 1234;  // "Corvane GroupWare Mailbox Information"
inline constexpr int IDS_MAP_THIS_STORE = 1235;  // "Map this store to the following Corva..."

// The UI text with this identifier; empty when the table has none.
std::string_view LoadResString(int id);

// The same by the identifier's name ("IDS_ALL_USERS"), compared exactly; empty when unknown.
std::string_view LoadResString(std::string_view name);

}  // namespace fernlink
