#!/usr/bin/env python3
"""The front's own cost on a first download: the messages of a folder of N contacts fetched one
UID FETCH at a time (as the plug-in does) and in one bulk FETCH, straight from Dovecot and through
gwserver's front, plus the front's peak memory for each folder size. Not part of `make test`.

    front_download_bench.py BIN-DIR TEST-DOVECOT-SCRIPT [N ...]     (default 1000 5000)
"""
import imaplib
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

BIN, SCRIPT = sys.argv[1], sys.argv[2]
SIZES = [int(n) for n in sys.argv[3:]] or [1000, 5000]
PASSWORD = secrets.token_hex(8)


def contact(i):
    """A message of the size and shape the plug-in uploads for a contact (headers, text, a TNEF
    attachment in Base64)."""
    attachment = (os.urandom(2400).hex()[:3200]).encode()
    return (b"From: alice@example.com\r\nSubject: Contact %05d\r\nMIME-Version: 1.0\r\n"
            b"Content-Type: multipart/mixed; boundary=b\r\nX-Class: IPM.Contact\r\n\r\n"
            b"--b\r\nContent-Type: text/plain\r\n\r\nContact %05d\r\nPhone +49 30 %07d\r\n"
            b"--b\r\nContent-Type: application/ms-tnef\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            % (i, i, i) + attachment + b"\r\n--b--\r\n")


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def script(dovecot, *args, stdin=None):
    out = subprocess.run([SCRIPT, args[0], dovecot, *args[1:]], input=stdin, text=True,
                         capture_output=True, check=True)
    return out.stdout.strip()


def start_front(work, dovecot_port):
    proc = subprocess.Popen(
        [os.path.join(BIN, "gwserver"), "serve", "--data", os.path.join(work, "front"),
         "--listen", "127.0.0.1:0", "--backend", f"imap://127.0.0.1:{dovecot_port}"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return proc, int(proc.stdout.readline().rsplit(":", 1)[1])


def download(port, mailbox, one_by_one):
    m = imaplib.IMAP4("127.0.0.1", port)
    m.login("alice", PASSWORD)
    start = time.perf_counter()
    m.select(mailbox, readonly=True)
    typ, data = m.uid("SEARCH", "ALL")
    uids = data[0].split()
    got = 0
    if one_by_one:
        for uid in uids:
            typ, data = m.uid("FETCH", uid, "(UID BODY.PEEK[])")
            got += len(data[0][1])
    else:
        typ, data = m.uid("FETCH", "1:*", "(UID BODY.PEEK[])")
        got = sum(len(item[1]) for item in data if isinstance(item, tuple))
    seconds = time.perf_counter() - start
    m.logout()
    return seconds, got


def main():
    work = tempfile.mkdtemp(prefix="fl-front-bench.")
    dovecot = os.path.join(work, "dovecot")
    try:
        script(dovecot, "user", "alice", stdin=PASSWORD + "\n")
        dovecot_port = int(script(dovecot, "start").rsplit(":", 1)[1])
        filler = imaplib.IMAP4("127.0.0.1", dovecot_port)
        filler.login("alice", PASSWORD)
        print(f"{'contacts':>8} {'mode':>10} {'Dovecot':>9} {'front':>9} {'ratio':>6} {'front peak':>11}")
        for n in SIZES:
            mailbox = f"Contacts{n}"
            filler.create(mailbox)
            for i in range(n):
                filler.append(mailbox, "(\\Seen)", None, contact(i))
            for one_by_one in (True, False):
                front, front_port = start_front(work, dovecot_port)
                direct_t, front_t = [], []
                for _ in range(3):  # alternated, best of three: the VM's load varies
                    direct_t.append(download(dovecot_port, mailbox, one_by_one)[0])
                    front_t.append(download(front_port, mailbox, one_by_one)[0])
                peak = peak_kib(front.pid)
                front.terminate()
                front.wait()
                front.stdout.close()
                d, f = min(direct_t), min(front_t)
                mode = "per UID" if one_by_one else "bulk"
                print(f"{n:>8} {mode:>10} {d:>8.2f}s {f:>8.2f}s {f / d:>5.2f}x {peak:>8} KiB",
                      flush=True)
        filler.logout()
    finally:
        subprocess.run([SCRIPT, "stop", dovecot])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
