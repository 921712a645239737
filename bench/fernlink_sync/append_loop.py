#!/usr/bin/env python3
"""A plain imaplib APPEND loop, the reference for the upload figure.

usage: append_loop.py HOST PORT USER PASSWORD SOURCE TARGET COUNT

Reads the COUNT message texts of mailbox SOURCE, creates TARGET and appends them one by one with
the \\Seen flag, as a script would. Prints the seconds of the append loop alone.

imaplib writes a literal and its closing CRLF separately; with Nagle's algorithm on, the CRLF
waits for the server's delayed ACK (about 40 ms a message). Both Fernlink's IMAP library and
gwserver turn Nagle off, so the reference does too.
"""
import imaplib
import socket
import sys
import time


def main():
    host, port, user, password, source, target, count = sys.argv[1:8]
    count = int(count)
    imap = imaplib.IMAP4(host, int(port))
    imap.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    imap.login(user, password)
    imap.select(source, readonly=True)
    typ, data = imap.uid("FETCH", "1:*", "(BODY.PEEK[])")
    if typ != "OK":
        sys.exit("fetch failed: %r" % data)
    texts = [part[1] for part in data if isinstance(part, tuple)]
    if len(texts) != count:
        sys.exit("expected %d messages in %s, got %d" % (count, source, len(texts)))
    imap.close()
    imap.create(target)
    start = time.monotonic()
    for text in texts:
        typ, data = imap.append(target, "(\\Seen)", None, text)
        if typ != "OK":
            sys.exit("append failed: %r" % data)
    seconds = time.monotonic() - start
    imap.logout()
    print("%.6f" % seconds)


if __name__ == "__main__":
    main()
