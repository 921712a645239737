// A stand-in for libcclient.so that connects nowhere: it writes down every call, so tests can see
// what the plug-in asks of the library. Built twice: complete, and (CCLIENT_STUB_PARTIAL) with
// entries missing, where any call at all is a fault.

#include <cstdlib>
#include <string>

#include "platform/cclient/cclient.h"

namespace {

std::string g_calls;

void Record(const std::string& call) {
#ifdef CCLIENT_STUB_PARTIAL
    (void)call;
    std::abort();  // an incomplete library must never be used
#else
    g_calls += call + "\n";
#endif
}

std::string Text(const char* text) {
    return text != nullptr ? text : "none";
}

}  // namespace

extern "C" {

// What the plug-in called, one line per call.
__attribute__((visibility("default"))) const char* cclient_stub_calls() {
    return g_calls.c_str();
}

long setup_mm_callbacks(long index, mm_callback_t handler) {
    Record("setup_mm_callbacks " + std::to_string(index) + (handler != nullptr ? "" : " none"));
    return 1;
}

void* mail_parameters(CCSTREAM* stream, long function, void* value) {
    const bool text = function == SET_TLSCAFILE || function == SET_TLSFINGERPRINT;
    Record("mail_parameters " + std::string(stream != nullptr ? "stream " : "none ") +
           std::to_string(function) + " " +
           (text ? "\"" + Text(static_cast<const char*>(value)) + "\""
                 : std::to_string(reinterpret_cast<long>(value))));
    return value;
}

CCSTREAM* mail_open(CCSTREAM*, const char* mailbox, long options) {
    Record("mail_open " + Text(mailbox) + " " + std::to_string(options));
    return nullptr;
}

#ifndef CCLIENT_STUB_PARTIAL
CCSTREAM* mail_close_full(CCSTREAM*, long) {
    Record("mail_close_full");
    return nullptr;
}
long mail_ping(CCSTREAM*) {
    Record("mail_ping");
    return 0;
}
unsigned long mail_stream_nmsgs(CCSTREAM*) {
    return 0;
}
unsigned long mail_stream_uid_validity(CCSTREAM*) {
    return 0;
}
const char* mail_stream_mailbox(CCSTREAM*) {
    return "";
}
void* mail_stream_local(CCSTREAM*) {
    return nullptr;
}
long mail_rename(CCSTREAM*, const char*, const char*) {
    return 0;
}
long mail_delete(CCSTREAM*, const char*) {
    return 0;
}
long imap_getacl(CCSTREAM*, const char*) {
    return 0;
}
long imap_myrights(CCSTREAM*, const char*) {
    return 0;
}
long imap_setacl(CCSTREAM*, const char*, const char*, const char*) {
    return 0;
}
long imap_deleteacl(CCSTREAM*, const char*, const char*) {
    return 0;
}
long mail_flag(CCSTREAM*, const char*, const char*, long) {
    return 0;
}
long mail_fetch_flags(CCSTREAM*, const char*, long) {
    return 0;
}
CCELT* mail_elt(CCSTREAM*, unsigned long) {
    return nullptr;
}
char* mail_fetch_body(CCSTREAM*, unsigned long, const char*, unsigned long*, long) {
    return nullptr;
}
void mail_gc(CCSTREAM*, long) {}
unsigned long mail_append_put(CCSTREAM*, const char*, const char*, const char*, const char*,
                              unsigned long) {
    return 0;
}
long mail_stream_uidplus(CCSTREAM*) {
    return 0;
}
long mail_gwinit(CCSTREAM*, char*, char*) {
    return 0;
}
long mail_gwlist(CCSTREAM*, const char*, const char*) {
    return 0;
}
long mail_gwcreate(CCSTREAM*, const char*, const char*) {
    return 0;
}
long mail_gwuserlist(CCSTREAM*) {
    return 0;
}
long mail_swaplet(CCSTREAM*) {
    return 0;
}
const unsigned char* mail_swaplet_signature(CCSTREAM*, unsigned long*) {
    return nullptr;
}
#endif

}  // extern "C"
