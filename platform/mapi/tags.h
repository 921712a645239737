#pragma once

#include "platform/mapi/prop_tag.h"

namespace mapi {

// Standard MAPI property tags used by this project. String properties carry the 8-bit type
// (PT_STRING8); CHANGE_PROP_TYPE(tag, PT_UNICODE) gives the Unicode form.

// Common to all objects.
inline constexpr PropTag PR_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFF);
inline constexpr PropTag PR_OBJECT_TYPE = PROP_TAG(PT_LONG, 0x0FFE);
inline constexpr PropTag PR_RECORD_KEY = PROP_TAG(PT_BINARY, 0x0FF9);
inline constexpr PropTag PR_STORE_RECORD_KEY = PROP_TAG(PT_BINARY, 0x0FFA);
inline constexpr PropTag PR_STORE_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFB);
inline constexpr PropTag PR_INSTANCE_KEY = PROP_TAG(PT_BINARY, 0x0FF6);
inline constexpr PropTag PR_PARENT_ENTRYID = PROP_TAG(PT_BINARY, 0x0E09);
inline constexpr PropTag PR_DISPLAY_NAME = PROP_TAG(PT_STRING8, 0x3001);
inline constexpr PropTag PR_DISPLAY_NAME_W = PROP_TAG(PT_UNICODE, 0x3001);
inline constexpr PropTag PR_COMMENT = PROP_TAG(PT_STRING8, 0x3004);
inline constexpr PropTag PR_DEPTH = PROP_TAG(PT_LONG, 0x3005);
inline constexpr PropTag PR_CREATION_TIME = PROP_TAG(PT_SYSTIME, 0x3007);
inline constexpr PropTag PR_LAST_MODIFICATION_TIME = PROP_TAG(PT_SYSTIME, 0x3008);
inline constexpr PropTag PR_SEARCH_KEY = PROP_TAG(PT_BINARY, 0x300B);
inline constexpr PropTag PR_ROWID = PROP_TAG(PT_LONG, 0x3000);

// Stores.
inline constexpr PropTag PR_MDB_PROVIDER = PROP_TAG(PT_BINARY, 0x3414);
inline constexpr PropTag PR_STORE_SUPPORT_MASK = PROP_TAG(PT_LONG, 0x340D);
inline constexpr PropTag PR_IPM_SUBTREE_ENTRYID = PROP_TAG(PT_BINARY, 0x35E0);
inline constexpr PropTag PR_IPM_OUTBOX_ENTRYID = PROP_TAG(PT_BINARY, 0x35E2);
inline constexpr PropTag PR_IPM_WASTEBASKET_ENTRYID = PROP_TAG(PT_BINARY, 0x35E3);
inline constexpr PropTag PR_IPM_SENTMAIL_ENTRYID = PROP_TAG(PT_BINARY, 0x35E4);

// Folders.
inline constexpr PropTag PR_FOLDER_TYPE = PROP_TAG(PT_LONG, 0x3601);
inline constexpr PropTag PR_CONTENT_COUNT = PROP_TAG(PT_LONG, 0x3602);
inline constexpr PropTag PR_CONTENT_UNREAD = PROP_TAG(PT_LONG, 0x3603);
inline constexpr PropTag PR_SUBFOLDERS = PROP_TAG(PT_BOOLEAN, 0x360A);
inline constexpr PropTag PR_CONTAINER_CLASS = PROP_TAG(PT_STRING8, 0x3613);
inline constexpr PropTag PR_ASSOC_CONTENT_COUNT = PROP_TAG(PT_LONG, 0x3617);
inline constexpr PropTag PR_IPM_APPOINTMENT_ENTRYID = PROP_TAG(PT_BINARY, 0x36D0);
inline constexpr PropTag PR_IPM_CONTACT_ENTRYID = PROP_TAG(PT_BINARY, 0x36D1);
inline constexpr PropTag PR_IPM_JOURNAL_ENTRYID = PROP_TAG(PT_BINARY, 0x36D2);
inline constexpr PropTag PR_IPM_NOTE_ENTRYID = PROP_TAG(PT_BINARY, 0x36D3);
inline constexpr PropTag PR_IPM_TASK_ENTRYID = PROP_TAG(PT_BINARY, 0x36D4);
inline constexpr PropTag PR_IPM_DRAFTS_ENTRYID = PROP_TAG(PT_BINARY, 0x36D7);

// Messages.
inline constexpr PropTag PR_ALTERNATE_RECIPIENT_ALLOWED = PROP_TAG(PT_BOOLEAN, 0x0002);
inline constexpr PropTag PR_IMPORTANCE = PROP_TAG(PT_LONG, 0x0017);
inline constexpr PropTag PR_MESSAGE_CLASS = PROP_TAG(PT_STRING8, 0x001A);
inline constexpr PropTag PR_MESSAGE_CLASS_W = PROP_TAG(PT_UNICODE, 0x001A);
inline constexpr PropTag PR_RECIPIENT_REASSIGNMENT_PROHIBITED = PROP_TAG(PT_BOOLEAN, 0x002B);
inline constexpr PropTag PR_SENSITIVITY = PROP_TAG(PT_LONG, 0x0036);
inline constexpr PropTag PR_SUBJECT = PROP_TAG(PT_STRING8, 0x0037);
inline constexpr PropTag PR_SUBJECT_W = PROP_TAG(PT_UNICODE, 0x0037);
inline constexpr PropTag PR_CLIENT_SUBMIT_TIME = PROP_TAG(PT_SYSTIME, 0x0039);
inline constexpr PropTag PR_SENT_REPRESENTING_NAME = PROP_TAG(PT_STRING8, 0x0042);
inline constexpr PropTag PR_REPLY_RECIPIENT_ENTRIES = PROP_TAG(PT_BINARY, 0x004F);
inline constexpr PropTag PR_REPLY_RECIPIENT_NAMES = PROP_TAG(PT_STRING8, 0x0050);
inline constexpr PropTag PR_TRANSPORT_MESSAGE_HEADERS = PROP_TAG(PT_STRING8, 0x007D);
inline constexpr PropTag PR_SENDER_ENTRYID = PROP_TAG(PT_BINARY, 0x0C19);
inline constexpr PropTag PR_SENDER_NAME = PROP_TAG(PT_STRING8, 0x0C1A);
inline constexpr PropTag PR_SENDER_ADDRTYPE = PROP_TAG(PT_STRING8, 0x0C1E);
inline constexpr PropTag PR_SENDER_EMAIL_ADDRESS = PROP_TAG(PT_STRING8, 0x0C1F);
inline constexpr PropTag PR_MESSAGE_DELIVERY_TIME = PROP_TAG(PT_SYSTIME, 0x0E06);
inline constexpr PropTag PR_MESSAGE_FLAGS = PROP_TAG(PT_LONG, 0x0E07);
inline constexpr PropTag PR_MESSAGE_SIZE = PROP_TAG(PT_LONG, 0x0E08);
inline constexpr PropTag PR_HASATTACH = PROP_TAG(PT_BOOLEAN, 0x0E1B);
inline constexpr PropTag PR_NORMALIZED_SUBJECT = PROP_TAG(PT_STRING8, 0x0E1D);
inline constexpr PropTag PR_BODY = PROP_TAG(PT_STRING8, 0x1000);
inline constexpr PropTag PR_BODY_W = PROP_TAG(PT_UNICODE, 0x1000);
inline constexpr PropTag PR_RTF_COMPRESSED = PROP_TAG(PT_BINARY, 0x1009);
inline constexpr PropTag PR_HTML = PROP_TAG(PT_BINARY, 0x1013);
inline constexpr PropTag PR_INTERNET_MESSAGE_ID = PROP_TAG(PT_STRING8, 0x1035);
inline constexpr PropTag PR_ICON_INDEX = PROP_TAG(PT_LONG, 0x1080);
inline constexpr PropTag PR_LAST_VERB_EXECUTED = PROP_TAG(PT_LONG, 0x1081);
inline constexpr PropTag PR_FLAG_STATUS = PROP_TAG(PT_LONG, 0x1090);

// Recipients.
inline constexpr PropTag PR_RECIPIENT_TYPE = PROP_TAG(PT_LONG, 0x0C15);
inline constexpr PropTag PR_ADDRTYPE = PROP_TAG(PT_STRING8, 0x3002);
inline constexpr PropTag PR_EMAIL_ADDRESS = PROP_TAG(PT_STRING8, 0x3003);

// Attachments.
inline constexpr PropTag PR_ATTACH_SIZE = PROP_TAG(PT_LONG, 0x0E20);
inline constexpr PropTag PR_ATTACH_NUM = PROP_TAG(PT_LONG, 0x0E21);
inline constexpr PropTag PR_ATTACH_DATA_BIN = PROP_TAG(PT_BINARY, 0x3701);
inline constexpr PropTag PR_ATTACH_DATA_OBJ = PROP_TAG(PT_OBJECT, 0x3701);
inline constexpr PropTag PR_ATTACH_EXTENSION = PROP_TAG(PT_STRING8, 0x3703);
inline constexpr PropTag PR_ATTACH_FILENAME = PROP_TAG(PT_STRING8, 0x3704);
inline constexpr PropTag PR_ATTACH_METHOD = PROP_TAG(PT_LONG, 0x3705);
inline constexpr PropTag PR_ATTACH_LONG_FILENAME = PROP_TAG(PT_STRING8, 0x3707);
inline constexpr PropTag PR_RENDERING_POSITION = PROP_TAG(PT_LONG, 0x370B);
inline constexpr PropTag PR_ATTACH_MIME_TAG = PROP_TAG(PT_STRING8, 0x370E);
inline constexpr PropTag PR_ATTACH_CONTENT_ID = PROP_TAG(PT_STRING8, 0x3712);

// Profiles, services and providers.
inline constexpr PropTag PR_SERVICE_UID = PROP_TAG(PT_BINARY, 0x300C);
inline constexpr PropTag PR_PROVIDER_UID = PROP_TAG(PT_BINARY, 0x300D);
inline constexpr PropTag PR_SERVICE_NAME = PROP_TAG(PT_STRING8, 0x3D09);
inline constexpr PropTag PR_PST_PATH = PROP_TAG(PT_STRING8, 0x6700);

}  // namespace mapi
