/*
 * libcclient: the IMAP library the plug-in loads at run time and binds by name.
 *
 * Plain C interface, self-contained. A stream is one connection to one IMAP server, opened from a
 * mailbox specification
 *
 *     {host[:port]/imap[/ssl][/novalidate-cert][/user="name"]}[folder]
 *
 * Results come back as return values and through the callbacks registered with
 * setup_mm_callbacks; failures are reported through the log callback (MM_LOG) at level
 * CC_LOG_ERROR. Calls are synchronous and callbacks run on the calling thread before the call
 * returns. The library keeps no global state besides the registered callbacks and the process-wide
 * parameters of mail_parameters; callers serialise their calls (one call at a time per process).
 *
 * Strings passed to callbacks are valid only during the callback.
 *
 * Transport: "/ssl" speaks TLS from the start; otherwise STARTTLS is used whenever the server
 * offers it, before anything else. Certificates are checked against the system store (and
 * SET_TLSCAFILE) and the host name, or against SET_TLSFINGERPRINT; "/novalidate-cert" turns the
 * chain and name checks off. Over TLS the password goes as AUTHENTICATE PLAIN when offered,
 * else LOGIN. Without TLS it is sent only to a loopback address or with SET_CLEARCREDENTIALS.
 */
#ifndef FERNLINK_PLATFORM_CCLIENT_CCLIENT_H
#define FERNLINK_PLATFORM_CCLIENT_CCLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

/* An open connection. Opaque: read it through the mail_stream_* accessors below. */
typedef struct cc_stream CCSTREAM;

/* ---- Callbacks (setup_mm_callbacks) ------------------------------------------------------- */

/* Callback indexes. */
#define MM_EXISTS 1     /* mm_exists_t: the selected mailbox now holds `number` messages */
#define MM_EXPUNGED 3   /* mm_expunged_t: message `number` was removed */
#define MM_LIST 4       /* mm_list_t: one mailbox of mail_list */
#define MM_NOTIFY 6     /* mm_notify_t: an untagged OK, NO or BAD text from the server */
#define MM_LOG 7        /* mm_log_t: a library message; CC_LOG_ERROR for failures */
#define MM_LOGIN 8      /* mm_login_t: user name and password for a server */
#define MM_STATUS 14    /* mm_status_t: result of mail_status */
#define MM_GWFOLDER 16  /* mm_gwfolder_t: one folder of mail_gwlist */
#define MM_INSTALLER 17 /* mm_installer_t: the installer delivered by mail_swaplet */
#define MM_USER 18      /* mm_user_t: one user of mail_gwuserlist */

/* Log and notify levels. */
#define CC_LOG_INFO 0
#define CC_LOG_WARN 1
#define CC_LOG_ERROR 2

/* Sizes of the buffers handed to the login callback, terminating zero included. */
#define CC_MAXUSER 256
#define CC_MAXPASSWORD 256

/* The server a login is for. `host` is the canonical host name, `orighost` the name as written in
 * the mailbox specification. */
typedef struct cc_netmbx {
    const char* host;
    const char* orighost;
    const char* user;     /* user="..." of the mailbox specification, "" when absent */
    const char* authuser; /* the user to authenticate as; the same as `user` */
    const char* mailbox;  /* the folder part of the mailbox specification */
    unsigned long port;
    int ssl;
    int novalidate_cert;
} CCNETMBX;

/* Mailbox attribute bits of mm_list_t and mm_gwfolder_t. */
#define CC_LIST_NOINFERIORS 0x01L
#define CC_LIST_NOSELECT 0x02L
#define CC_LIST_MARKED 0x04L
#define CC_LIST_UNMARKED 0x08L
#define CC_LIST_HASCHILDREN 0x10L
#define CC_LIST_HASNOCHILDREN 0x20L
#define CC_LIST_NONEXISTENT 0x40L

/* Items of a status record (CCSTATUS.flags says which are present). */
#define CC_STATUS_MESSAGES 0x01L
#define CC_STATUS_RECENT 0x02L
#define CC_STATUS_UNSEEN 0x04L
#define CC_STATUS_UIDNEXT 0x08L
#define CC_STATUS_UIDVALIDITY 0x10L

typedef struct cc_status {
    long flags;
    unsigned long messages;
    unsigned long recent;
    unsigned long unseen;
    unsigned long uidnext;
    unsigned long uidvalidity;
} CCSTATUS;

/* Fills `user` (pre-set to the mailbox mailbox specification's user) and `password`:
 * zero-terminated texts within CC_MAXUSER and CC_MAXPASSWORD bytes. An empty `user` cancels the
 * login. `trial` is 1. */
typedef void (*mm_login_t)(const CCNETMBX* mb, char* user, char* password, long trial);
typedef void (*mm_notify_t)(CCSTREAM* stream, const char* text, long level);
typedef void (*mm_exists_t)(CCSTREAM* stream, unsigned long number);
typedef void (*mm_expunged_t)(CCSTREAM* stream, unsigned long number);
/* `delimiter` is the hierarchy delimiter, 0 when the server has none. */
typedef void (*mm_list_t)(CCSTREAM* stream, int delimiter, const char* name, long attributes);
/* `folder_class` is "" for a folder without class. */
typedef void (*mm_gwfolder_t)(CCSTREAM* stream, int delimiter, const char* name,
                              const char* folder_class, long attributes);
/* The whole installer in one call; the signature is then available from mail_swaplet_signature. */
typedef void (*mm_installer_t)(CCSTREAM* stream, const unsigned char* data, unsigned long length);
typedef void (*mm_user_t)(CCSTREAM* stream, const char* login, const char* full_name);
typedef void (*mm_log_t)(const char* text, long level);
typedef void (*mm_status_t)(CCSTREAM* stream, const char* mailbox, const CCSTATUS* status);

/* Any of the above, cast for setup_mm_callbacks. */
typedef void (*mm_callback_t)(void);

/* Registers `handler` for the callback `index` (MM_*); a null handler removes it. Returns 1, or 0
 * for an unknown index. */
long setup_mm_callbacks(long index, mm_callback_t handler);

/* ---- Parameters (mail_parameters) --------------------------------------------------------- */

/* One identifier/rights pair of an access control list. */
typedef struct cc_acllist {
    const char* identifier;
    const char* rights;
    const struct cc_acllist* next;
} CCACLLIST;

/* Handler of imap_getacl: the list of one ACL answer. */
typedef void (*cc_acl_t)(CCSTREAM* stream, const char* mailbox, const CCACLLIST* list);
/* Handler of imap_myrights. */
typedef void (*cc_myrights_t)(CCSTREAM* stream, const char* mailbox, const char* rights);
/* Handler of fetched texts: when one is set, mail_fetch_body hands the text to it instead of
 * keeping it, and returns "". */
typedef void (*cc_gets_t)(CCSTREAM* stream, const char* data, unsigned long length);

/* Functions of mail_parameters. Numeric values travel as (void*)(long)n. */
#define SET_CLOSEONERROR 1 /* nonzero: a mail_open that fails at any step returns no stream */
#define GET_CLOSEONERROR 2
#define SET_ACL 3 /* cc_acl_t */
#define GET_ACL 4
#define SET_MYRIGHTS 5 /* cc_myrights_t */
#define GET_MYRIGHTS 6
#define SET_GETS 7 /* cc_gets_t, or none for the default (texts kept by the stream) */
#define GET_GETS 8
#define SET_OPENTIMEOUT 9 /* seconds to wait for a TCP connection; default 15 */
#define GET_OPENTIMEOUT 10
#define SET_READTIMEOUT 11 /* seconds of server silence before a call fails; default 60 */
#define GET_READTIMEOUT 12
#define SET_MAXLITERAL 13 /* largest literal accepted from the server in bytes; default 64 MiB */
#define GET_MAXLITERAL 14
#define SET_COMMANDTIMEOUT                                                 \
    15 /* seconds one whole command may take, however the server paces its \
          answer; default 300 */
#define GET_COMMANDTIMEOUT 16
#define SET_TLSCAFILE                                                        \
    17 /* const char*: a PEM file of certificates trusted besides the system \
          store; none or "" for the system store alone */
#define GET_TLSCAFILE 18
#define SET_TLSFINGERPRINT                                               \
    19 /* const char*: the SHA-256 fingerprint (64 hex digits, colons    \
          allowed) of the one server certificate to trust instead of any \
          chain; none or "" for none */
#define GET_TLSFINGERPRINT 20
#define SET_CLEARCREDENTIALS                                           \
    21 /* nonzero: a password may be sent without TLS to a server that \
          is not on a loopback address; default 0 */
#define GET_CLEARCREDENTIALS 22

/* Sets or reads a parameter. With a stream, the setting applies to that stream; without one it is
 * the process-wide default that streams opened later start from (and the handler used for streams
 * that have none of their own). A SET_ returns `value`, a GET_ the current value; an unknown
 * function logs an error and returns none. */
void* mail_parameters(CCSTREAM* stream, long function, void* value);

/* ---- Streams ------------------------------------------------------------------------------ */

/* mail_open options */
#define OP_HALFOPEN 0x01L /* log in, select no folder */
#define OP_READONLY 0x02L /* select the folder read-only */

/* mail_close_full options */
#define CL_EXPUNGE 0x01L /* remove messages marked \Deleted before closing */

/* Connects, logs in through MM_LOGIN and selects the mailbox mailbox specification's folder (none
 * when the folder is empty or OP_HALFOPEN is given). `stream`, when not none, is closed first.
 * Returns the new stream, or none after logging the reason. Without SET_CLOSEONERROR, a folder that
 * cannot be selected leaves the stream open but half-open. */
CCSTREAM* mail_open(CCSTREAM* stream, const char* mailbox, long options);

/* Logs out and frees the stream; with CL_EXPUNGE the selected folder is expunged first. Returns
 * none. */
CCSTREAM* mail_close_full(CCSTREAM* stream, long options);

/* Asks the server whether the connection is alive (and for news of the selected folder). Nonzero
 * while it is. */
long mail_ping(CCSTREAM* stream);

/* Stream fields. */
unsigned long mail_stream_nmsgs(CCSTREAM* stream);        /* messages in the selected folder */
unsigned long mail_stream_uid_validity(CCSTREAM* stream); /* 0 when no folder is selected */
/* The canonical name: "{host:port/imap[/ssl][/novalidate-cert]/user="name"}folder". */
const char* mail_stream_mailbox(CCSTREAM* stream);
/* The driver-local pointer: the connection's own identity, distinct for every open stream. */
void* mail_stream_local(CCSTREAM* stream);

/* ---- Folders ------------------------------------------------------------------------------ */

/* Mailbox arguments below are either a specification ("{...}name", which must name the stream's
 * server) or a bare server name. */

/* LIST; one MM_LIST per mailbox. Nonzero on success. */
long mail_list(CCSTREAM* stream, const char* reference, const char* pattern);
/* CREATE. Nonzero on success. */
long mail_create(CCSTREAM* stream, const char* mailbox);
long mail_rename(CCSTREAM* stream, const char* old_name, const char* new_name);
long mail_delete(CCSTREAM* stream, const char* mailbox);
/* STATUS with MESSAGES RECENT UNSEEN UIDNEXT UIDVALIDITY; one MM_STATUS. */
long mail_status(CCSTREAM* stream, const char* mailbox);

/* ---- Access control ----------------------------------------------------------------------- */

/* GETACL; the SET_ACL handler gets the list. Nonzero on success. */
long imap_getacl(CCSTREAM* stream, const char* mailbox);
/* MYRIGHTS; the SET_MYRIGHTS handler gets the letters. */
long imap_myrights(CCSTREAM* stream, const char* mailbox);
long imap_setacl(CCSTREAM* stream, const char* mailbox, const char* identifier, const char* rights);
long imap_deleteacl(CCSTREAM* stream, const char* mailbox, const char* identifier);

/* ---- Messages ----------------------------------------------------------------------------- */

/* Options of mail_flag and mail_fetch_flags */
#define ST_UID 0x01L    /* the sequence holds UIDs, not message numbers */
#define ST_SILENT 0x02L /* the server need not echo the new flags */
#define ST_SET 0x04L    /* add the flags; without it they are removed */

/* Options of mail_fetch_body */
#define FT_UID 0x01L  /* `number` is a UID */
#define FT_PEEK 0x02L /* leave \Seen alone */

/* mail_gc options */
#define GC_TEXTS 0x01L /* free the texts kept by mail_fetch_body */

/* One message of the selected folder as the stream knows it. */
typedef struct cc_elt {
    unsigned long msgno;
    unsigned long uid; /* 0 until fetched */
    unsigned char seen;
    unsigned char deleted;
    unsigned char flagged;
    unsigned char answered;
    unsigned char draft;
    unsigned char recent;
} CCELT;

/* Adds (ST_SET) or removes the space-separated `flags` ("\Deleted \Seen") on the messages of
 * `sequence` ("1:5,7"). Nonzero on success. */
long mail_flag(CCSTREAM* stream, const char* sequence, const char* flags, long options);

/* Fetches UID and flags of the messages of `sequence` into the stream's cache. Nonzero on
 * success. */
long mail_fetch_flags(CCSTREAM* stream, const char* sequence, long options);

/* The cached element of message `msgno` (1-based), none when out of range. Valid until the next
 * call on the stream. */
CCELT* mail_elt(CCSTREAM* stream, unsigned long msgno);

/* The text of message `number` (a UID with FT_UID): the whole message, or the body part
 * `section` ("1", "HEADER", "TEXT"). Kept by the stream until mail_gc(GC_TEXTS) or close;
 * `length`, when not none, receives its size. None on failure. */
char* mail_fetch_body(CCSTREAM* stream, unsigned long number, const char* section,
                      unsigned long* length, long options);

/* Frees what `options` names. */
void mail_gc(CCSTREAM* stream, long options);

/* Appends the `length` bytes at `text` (any bytes, NUL among them) to `mailbox` with the
 * space-separated `flags` (or none) and the date (RFC 822 form "Tue, 4 Mar 2003 10:00:00 +0100",
 * IMAP form "04-Mar-2003 10:00:00 +0100", or none for the server's time). Returns the new
 * message's UID from the server's APPENDUID answer; 0 on failure, and also when the server took
 * the message without reporting its UID (a server without UIDPLUS: see mail_stream_uidplus). */
unsigned long mail_append_put(CCSTREAM* stream, const char* mailbox, const char* flags,
                              const char* date, const char* text, unsigned long length);

/* Nonzero when the stream's server reports the UIDs of appended messages (UIDPLUS). */
long mail_stream_uidplus(CCSTREAM* stream);

/* ---- GroupWare commands (servers announcing XGROUPWARE) ---------------------------------- */

/* The greeting. `version` (16 bytes) holds the client's version and receives the server's plug-in
 * version, zero-padded (16 characters fill it without a terminator); `challenge` (32 bytes) holds
 * the zero-terminated challenge and receives the server's zero-terminated proof. Nonzero on
 * success. */
long mail_gwinit(CCSTREAM* stream, char* version, char* challenge);

/* Folder list with classes; one MM_GWFOLDER per folder. */
long mail_gwlist(CCSTREAM* stream, const char* reference, const char* pattern);

/* Creates a folder and keeps `folder_class` (none or "" for no class) with it. */
long mail_gwcreate(CCSTREAM* stream, const char* mailbox, const char* folder_class);

/* User list; one MM_USER per user. */
long mail_gwuserlist(CCSTREAM* stream);

/* Installer delivery: one MM_INSTALLER with the installer's bytes. Nonzero on success. */
long mail_swaplet(CCSTREAM* stream);

/* The signature delivered with the installer by the last mail_swaplet (the bytes as the server
 * sent them), none before. Valid until the next mail_swaplet or close. */
const unsigned char* mail_swaplet_signature(CCSTREAM* stream, unsigned long* length);

#ifdef __cplusplus
}
#endif

#endif /* FERNLINK_PLATFORM_CCLIENT_CCLIENT_H */
