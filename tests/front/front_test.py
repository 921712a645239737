#!/usr/bin/env python3
"""gwserver's front before a real Dovecot, seen by a standard client (imaplib).

    front_test.py BIN-DIR TEST-DOVECOT-SCRIPT

Dovecot (scripts/test-dovecot.sh) and two fronts run on 127.0.0.1: one logs in with the user's
own credentials, one as Dovecot's master user after checking the password itself."""
import imaplib
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

BIN, SCRIPT = sys.argv[1], sys.argv[2]
del sys.argv[1:3]
CLASS_ENTRY = "/shared/vendor/fernlink/folder-class"
for name in ("XGWINIT", "XGWLIST", "XGWCREATE", "XGWUSERLIST", "XSWAPLET", "GETMETADATA", "IDLE"):
    imaplib.Commands[name] = ("AUTH", "SELECTED")
PASSWORDS = {"alice": secrets.token_hex(8), "bob": secrets.token_hex(8)}
MASTER_PASSWORD = secrets.token_hex(12)


def timing_free(text):
    """Dovecot ends its answers with the time taken, which differs from one call to the next."""
    return re.sub(rb" \([0-9.]+ \+ [0-9.]+( \+ [0-9.]+)? secs\)\.$", b"", text)


def rss_peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Env:
    """Dovecot, its users, and the two fronts."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="fl-front-test.")
        self.dovecot = os.path.join(self.dir, "dovecot")
        os.makedirs(self.dovecot)
        # A throw-away certificate for 127.0.0.1, so that Dovecot offers TLS and STARTTLS too.
        self.cert = os.path.join(self.dovecot, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                        os.path.join(self.dovecot, "key.pem"), "-out", self.cert, "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-batch"], check=True, capture_output=True)
        for login, password in PASSWORDS.items():
            self.script("user", login, stdin=password)
        self.script("master", "gwmaster", stdin=MASTER_PASSWORD)
        ports = dict((line.split(" ")[2], int(line.rsplit(":", 1)[1]))
                     for line in self.script("start").splitlines())
        self.dovecot_port, self.dovecot_tls_port = ports["imap"], ports["imaps"]
        self.data = os.path.join(self.dir, "front")
        for login, password in PASSWORDS.items():
            subprocess.run([os.path.join(BIN, "gwserver"), "useradd", "--data", self.data, login,
                            "--full-name", login.title() + " Example", "--domain", "example.com"],
                           input=password + "\n", text=True, check=True)
        with open(os.path.join(self.dir, "master-password"), "w") as f:
            f.write(MASTER_PASSWORD + "\n")
        self.fronts = []
        self.port = self.start_front([])
        self.master_port = self.start_front(
            ["--master-user", "gwmaster",
             "--master-password-file", os.path.join(self.dir, "master-password")])

    def script(self, *args, stdin=None):
        out = subprocess.run([SCRIPT, args[0], self.dovecot, *args[1:]], input=stdin and stdin + "\n",
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"test-dovecot.sh {args[0]}: {out.stderr}")
        return out.stdout.strip()

    def start_front(self, extra, backend=None):
        with open(os.path.join(self.dir, f"front{len(self.fronts)}.log"), "w") as log:
            proc = subprocess.Popen(
                [os.path.join(BIN, "gwserver"), "serve", "--data", self.data, "--listen",
                 "127.0.0.1:0", "--backend", backend or f"imap://127.0.0.1:{self.dovecot_port}",
                 "--backend-timeout", "10", *extra],
                stdout=subprocess.PIPE, stderr=log, text=True)
        self.fronts.append(proc)
        line = proc.stdout.readline()
        if not line.startswith("gwserver listening imap "):
            raise RuntimeError("the front did not start: " + line)
        return int(line.rsplit(":", 1)[1])

    def close(self):
        for proc in self.fronts:
            proc.terminate()
            proc.wait(timeout=30)
            proc.stdout.close()
        self.script("stop")
        shutil.rmtree(self.dir, ignore_errors=True)

    def front(self, user, port=None):
        m = imaplib.IMAP4("127.0.0.1", port or self.port)
        m.login(user, PASSWORDS[user])
        return m

    def direct(self, user):
        m = imaplib.IMAP4("127.0.0.1", self.dovecot_port)
        m.login(user, PASSWORDS[user])
        return m


ENV = None


def setUpModule():
    global ENV
    ENV = Env()


def tearDownModule():
    ENV.close()


def metadata_class(m, mailbox):
    typ, _ = m._simple_command("GETMETADATA", mailbox, CLASS_ENTRY)
    data = m.untagged_responses.pop("METADATA", [])
    if typ != "OK" or not data or not isinstance(data[0], tuple):
        return None
    return data[0][1].decode()


class GroupWareCommands(unittest.TestCase):
    def test_create_with_class_lands_on_dovecot_and_lists_back(self):
        alice = ENV.front("alice")
        cases = [("Contacts", "IPF.Contact"), ("Projekt &AOQ-", "IPF.Note"), ("Plain", None)]
        for name, cls in cases:
            with self.subTest(name=name):
                args = ('"' + name + '"',) + ((cls,) if cls else ())
                self.assertEqual(alice._simple_command("XGWCREATE", *args)[0], "OK")
        direct = ENV.direct("alice")
        listed = {}
        typ, _ = alice._simple_command("XGWLIST", '""', "*")
        self.assertEqual(typ, "OK")
        for line in alice.untagged_responses.pop("XGWLIST", []):
            m = re.match(rb'\((.*)\) "/" ("[^"]*"|\S+) (\S+)$', line)
            self.assertIsNotNone(m, line)
            listed[m.group(2).strip(b'"').decode()] = m.group(3).decode()
        for name, cls in cases:
            with self.subTest(name=name):
                self.assertEqual(metadata_class(direct, '"' + name + '"'), cls)
                self.assertEqual(listed.get(name), cls or "NIL")
        self.assertEqual(listed.get("INBOX"), "NIL")
        # A name Dovecot already has: its own refusal comes back unchanged.
        typ, data = alice._simple_command("XGWCREATE", "Contacts", "IPF.Contact")
        self.assertEqual(typ, "NO")
        self.assertIn(b"[ALREADYEXISTS]", data[0])
        alice.logout()
        direct.logout()

    def test_answers_of_the_front_itself(self):
        alice = ENV.front("alice")
        typ, _ = alice._simple_command("XGWINIT", "1.0", "abcdefgh12345678")
        self.assertEqual(typ, "OK")
        version, proof = alice.untagged_responses.pop("XGWINIT")[0].split(b" ")
        self.assertEqual(version, b'""')
        self.assertEqual(len(proof), 24)
        typ, _ = alice._simple_command("XGWUSERLIST")
        users = alice.untagged_responses.pop("XGWUSER")
        self.assertEqual(users, [b'"alice" "Alice Example"', b'"bob" "Bob Example"',
                                 b'"anyone" "All users"',
                                 b'"anyone@example.com" "All users of example.com"'])
        typ, data = alice._simple_command("XSWAPLET")
        self.assertEqual((typ, data[0]), ("NO", b"No installer available"))
        alice.logout()


class Forwarding(unittest.TestCase):
    def test_backend_refusals_pass_through_unchanged(self):
        front, direct = ENV.front("alice"), ENV.direct("alice")
        front.create("Twice")
        commands = [("SELECT", ("Missing",)), ("CREATE", ("Twice",)), ("DELETE", ("Missing",)),
                    ("GETACL", ("Missing",)), ("FROB", ("x",))]
        for name, args in commands:
            with self.subTest(command=name):
                imaplib.Commands.setdefault(name, ("AUTH", "SELECTED"))
                try:
                    got = front._simple_command(name, *args)
                except imaplib.IMAP4.error as e:
                    got = ("BAD", [str(e).encode()])
                try:
                    want = direct._simple_command(name, *args)
                except imaplib.IMAP4.error as e:
                    want = ("BAD", [str(e).encode()])
                self.assertEqual(got[0], want[0])
                self.assertEqual(timing_free(got[1][-1]), timing_free(want[1][-1]))
        front.logout()
        direct.logout()

    def test_large_append_streams_and_reads_back(self):
        alice = ENV.front("alice")
        alice.create("Big")
        body = b"".join(b"line %07d of a large message\r\n" % i for i in range(400000))  # ~13 MB
        message = b"Subject: big\r\n\r\n" + body
        before = rss_peak_kib(ENV.fronts[0].pid)
        typ, data = alice.append("Big", "(\\Seen)", None, message)
        self.assertEqual(typ, "OK")
        self.assertRegex(data[0], rb"^\[APPENDUID \d+ 1\]")
        alice.select("Big")
        typ, data = alice.uid("FETCH", "1", "(FLAGS BODY.PEEK[])")
        self.assertEqual(data[0][1], message)
        self.assertIn(b"\\Seen", data[0][0])
        grown = rss_peak_kib(ENV.fronts[0].pid) - before
        # Neither direction holds the message whole: the front's peak grows far less than it.
        self.assertLess(grown * 1024, len(message) // 4, f"peak memory grew by {grown} KiB")
        alice.logout()

    def test_store_expunge_and_acl_commands(self):
        alice = ENV.front("alice")
        alice.create("Work")
        for i in range(3):
            alice.append("Work", None, None, b"Subject: m%d\r\n\r\nx\r\n" % i)
        alice.select("Work")
        self.assertEqual(alice.uid("STORE", "2", "+FLAGS.SILENT", "(\\Deleted)")[0], "OK")
        self.assertEqual(alice.expunge()[0], "OK")
        self.assertEqual(alice.setacl("Work", "bob", "lr")[0], "OK")
        alice.logout()
        direct = ENV.direct("alice")
        direct.select("Work", readonly=True)
        self.assertEqual(direct.uid("SEARCH", "ALL")[1][0].split(), [b"1", b"3"])
        self.assertIn(b"bob lr", direct.getacl("Work")[1][0])
        direct.logout()

    def test_idle_reports_what_another_client_adds(self):
        alice = ENV.front("alice")
        alice.create("Watched")
        alice.select("Watched")
        tag = alice._new_tag()
        alice.send(tag + b" IDLE\r\n")
        self.assertTrue(alice.readline().startswith(b"+"))
        other = ENV.direct("alice")
        other.append("Watched", None, None, b"Subject: news\r\n\r\nx\r\n")
        other.logout()
        line = alice.readline()
        while b"EXISTS" not in line:
            line = alice.readline()
        self.assertEqual(line.strip(), b"* 1 EXISTS")
        alice.send(b"DONE\r\n")
        line = alice.readline()
        while not line.startswith(tag):
            line = alice.readline()
        self.assertTrue(line.startswith(tag + b" OK"), line)
        alice.logout()


class MasterUser(unittest.TestCase):
    def test_the_front_checks_the_password_before_using_the_master_login(self):
        cases = [("alice", PASSWORDS["alice"], "OK"), ("alice", "wrong", "NO"),
                 ("alice", MASTER_PASSWORD, "NO"), ("nobody", PASSWORDS["alice"], "NO")]
        for user, password, want in cases:
            with self.subTest(user=user, password=password == PASSWORDS["alice"]):
                m = imaplib.IMAP4("127.0.0.1", ENV.master_port)
                try:
                    got = m.login(user, password)[0]
                except imaplib.IMAP4.error:
                    got = "NO"
                self.assertEqual(got, want)
                m.shutdown()

    def test_a_master_login_holds_the_users_own_rights(self):
        alice = ENV.front("alice")
        alice.create("Private")
        alice.create("Shared")
        alice.setacl("Shared", "bob", "lr")
        alice.logout()
        bob = imaplib.IMAP4("127.0.0.1", ENV.master_port)
        bob.login("bob", PASSWORDS["bob"])
        self.assertEqual(bob.select("user/alice/Shared", readonly=True)[0], "OK")
        self.assertEqual(bob.select("user/alice/Private", readonly=True)[0], "NO")
        bob.logout()


class BackendTls(unittest.TestCase):
    def test_the_backend_certificate_is_checked(self):
        tls, plain = ENV.dovecot_tls_port, ENV.dovecot_port
        cases = [
            ("TLS, trusted", [f"imaps://127.0.0.1:{tls}", "--backend-ca", ENV.cert], "OK"),
            ("STARTTLS, trusted",
             [f"imap://127.0.0.1:{plain}", "--backend-starttls", "yes", "--backend-ca", ENV.cert],
             "OK"),
            ("TLS, not trusted by the system", [f"imaps://127.0.0.1:{tls}"], "certificate"),
            ("TLS, other name", [f"imaps://localhost:{tls}", "--backend-ca", ENV.cert], "mismatch"),
        ]
        for label, args, want in cases:
            with self.subTest(label):
                index = len(ENV.fronts)
                port = ENV.start_front(args[1:], backend=args[0])
                m = imaplib.IMAP4("127.0.0.1", port)
                try:
                    got = m.login("alice", PASSWORDS["alice"])[0]
                    m.select("INBOX")
                    m.logout()
                except imaplib.IMAP4.error as e:
                    self.assertIn("[UNAVAILABLE]", str(e))
                    got = "refused"
                front = ENV.fronts.pop(index)
                front.terminate()
                front.wait(timeout=30)
                front.stdout.close()
                if want == "OK":
                    self.assertEqual(got, "OK")
                else:
                    self.assertEqual(got, "refused")
                    with open(os.path.join(ENV.dir, f"front{index}.log")) as log:
                        self.assertIn(want, log.read())


class ZBackendDown(unittest.TestCase):
    """Runs last: it stops Dovecot."""

    def test_no_when_down_and_bye_when_lost(self):
        session = ENV.front("bob")
        session.select("INBOX")
        ENV.script("stop")
        # A logged-in client learns at once that its backend is gone and is disconnected.
        with self.assertRaises((imaplib.IMAP4.abort, OSError)):
            session.noop()
            session.noop()
        m = imaplib.IMAP4("127.0.0.1", ENV.port)
        with self.assertRaises(imaplib.IMAP4.error) as refused:
            m.login("bob", PASSWORDS["bob"])
        self.assertIn("[UNAVAILABLE]", str(refused.exception))
        # The front is still there for the next client.
        self.assertEqual(m.noop()[0], "OK")
        m.logout()
        self.assertIsNone(ENV.fronts[0].poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
