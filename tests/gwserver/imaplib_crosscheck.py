"""Drives gwserver with Python's imaplib, a client written elsewhere.

The C++ test starts the server and passes, through the environment: GW_PORT, GW_TLS_PORT, GW_CERT,
GW_INSTALLER, GW_PUBKEY (files) and GW_VERSION. Users: alice/alice-pw (domain example.com),
bob/bob-pw (example.com), carol/carol-pw (other.org).
"""
import base64
import hashlib
import imaplib
import os
import re
import ssl
import subprocess
import tempfile
import unittest

for name in ("XGWINIT", "XGWLIST", "XGWCREATE", "XGWUSERLIST", "XSWAPLET", "LISTRIGHTS"):
    imaplib.Commands[name] = ("AUTH", "SELECTED")

PORT = int(os.environ["GW_PORT"])
MESSAGE = b"From: a@example.com\r\nTo: b@example.com\r\nSubject: %s\r\n\r\nbody %s\r\n"


def connect(user=None):
    m = imaplib.IMAP4("127.0.0.1", PORT)
    if user:
        m.login(user, user + "-pw")
    return m


def command(m, name, *args, answer=None):
    """Runs a command imaplib has no method for; returns (status, untagged data `answer`, which
    defaults to the command's name)."""
    typ, data = m._simple_command(name, *args)
    return typ, m._untagged_response(typ, data, answer or name)[1]


def listed(m, pattern="*"):
    typ, data = m.list('""', pattern)
    assert typ == "OK", data
    names = []
    for line in data:
        if line is None:
            continue
        match = re.match(rb'\((.*?)\) "/" "?(.*?)"?$', line)
        names.append((match.group(2).decode(), match.group(1).decode()))
    return names


class Basics(unittest.TestCase):
    def test_greeting_capability_noop_logout(self):
        m = connect()
        for cap in ("IMAP4REV1", "UIDPLUS", "ACL", "NAMESPACE", "LITERAL+", "XGROUPWARE"):
            self.assertIn(cap, m.capabilities)
        self.assertEqual(m.noop()[0], "OK")
        self.assertEqual(m.logout()[0], "BYE")

    def test_login_refuses_wrong_password_and_unknown_user(self):
        for user, password in (("alice", "wrong"), ("nobody", "x")):
            m = connect()
            with self.assertRaises(imaplib.IMAP4.error) as e:
                m.login(user, password)
            self.assertIn("AUTHENTICATIONFAILED", str(e.exception))
            m.logout()

    def test_commands_need_login(self):
        m = connect()
        with self.assertRaises(imaplib.IMAP4.error):
            m._simple_command("LIST", '""', "*")
        m.logout()

    def test_namespace(self):
        m = connect("alice")
        typ, data = m.namespace()
        self.assertEqual(data, [b'(("" "/")) (("user/" "/")) NIL'])
        m.logout()

    def test_tls_port(self):
        ctx = ssl.create_default_context(cafile=os.environ["GW_CERT"])
        m = imaplib.IMAP4_SSL("127.0.0.1", int(os.environ["GW_TLS_PORT"]), ssl_context=ctx)
        m.login("alice", "alice-pw")
        self.assertEqual(m.select("INBOX", readonly=True)[0], "OK")
        m.logout()


class Hierarchy(unittest.TestCase):
    def test_create_list_lsub_rename_with_children_delete(self):
        m = connect("alice")
        self.assertEqual(m.create("Projects/Alpha/Notes")[0], "OK")
        self.assertEqual(m.create("Projects/Beta")[0], "OK")
        typ, data = m.create("Projects/Beta")
        self.assertEqual(typ, "NO")
        self.assertIn(b"ALREADYEXISTS", data[0])
        names = dict(listed(m, "Projects*"))
        self.assertEqual(sorted(names), ["Projects", "Projects/Alpha", "Projects/Alpha/Notes",
                                         "Projects/Beta"])
        self.assertEqual(sorted(n for n, _ in listed(m, "Projects/%")),
                         ["Projects/Alpha", "Projects/Beta"])

        self.assertEqual(m.subscribe("Projects/Beta")[0], "OK")
        typ, data = m.lsub('""', "Proj*")
        self.assertEqual(data, [b'() "/" "Projects/Beta"'])
        self.assertEqual(m.unsubscribe("Projects/Beta")[0], "OK")
        self.assertEqual(m.lsub('""', "Proj*")[1], [None])

        m.select("Projects/Alpha/Notes")
        m.append("Projects/Alpha/Notes", None, None, MESSAGE % (b"n", b"n"))
        uidvalidity = m.response("UIDVALIDITY")[1]
        m.close()
        self.assertEqual(m.rename("Projects/Alpha", "Archive/Alpha")[0], "OK")
        names = [n for n, _ in listed(m)]
        self.assertIn("Archive/Alpha/Notes", names)
        self.assertNotIn("Projects/Alpha", names)
        typ, data = m.status("Archive/Alpha/Notes", "(MESSAGES UIDVALIDITY)")
        self.assertIn(b"MESSAGES 1", data[0])

        self.assertEqual(m.delete("Archive")[0], "OK")
        self.assertFalse([n for n, _ in listed(m) if n.startswith("Archive")])
        self.assertEqual(m.delete("INBOX")[0], "NO")
        self.assertEqual(m.rename("INBOX", "Other")[0], "NO")
        self.assertEqual(m.delete("Nope")[0], "NO")
        del uidvalidity
        m.logout()

    def test_recreated_mailbox_gets_new_uidvalidity(self):
        m = connect("alice")
        m.create("Again")
        first = m.status("Again", "(UIDVALIDITY)")[1][0]
        m.delete("Again")
        m.create("Again")
        second = m.status("Again", "(UIDVALIDITY)")[1][0]
        self.assertNotEqual(first, second)
        m.delete("Again")
        m.logout()


class Messages(unittest.TestCase):
    def setUp(self):
        self.m = connect("alice")
        self.m.create("Box")

    def tearDown(self):
        self.m.logout()
        m = connect("alice")
        m.delete("Box")
        m.logout()

    def append(self, subject, flags=None, date=None):
        typ, data = self.m.append("Box", flags, date, MESSAGE % (subject, subject))
        self.assertEqual(typ, "OK")
        match = re.search(rb"\[APPENDUID (\d+) (\d+)\]", data[0])
        self.assertIsNotNone(match, data)
        return int(match.group(1)), int(match.group(2))

    def test_append_status_select_fetch(self):
        v1, u1 = self.append(b"one", "(\\Seen)", '"01-Feb-2020 10:20:30 +0100"')
        v2, u2 = self.append(b"two")
        self.assertEqual((v1, u2), (v2, u1 + 1))
        typ, data = self.m.status("Box", "(MESSAGES UNSEEN UIDNEXT UIDVALIDITY)")
        self.assertEqual(data[0], b'"Box" (MESSAGES 2 UNSEEN 1 UIDNEXT %d UIDVALIDITY %d)' %
                         (u2 + 1, v1))

        typ, data = self.m.select("Box")
        self.assertEqual(data, [b"2"])
        self.assertEqual(self.m.response("UIDVALIDITY")[1], [str(v1).encode()])
        typ, data = self.m.fetch("1", "(UID FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[])")
        self.assertEqual(typ, "OK")
        head, body = data[0]
        self.assertIn(b"UID %d" % u1, head)
        self.assertIn(b"FLAGS (\\Seen)", head)
        self.assertIn(b'INTERNALDATE " 1-Feb-2020 10:20:30 +0100"', head)
        self.assertIn(b"RFC822.SIZE %d" % len(MESSAGE % (b"one", b"one")), head)
        self.assertEqual(body, MESSAGE % (b"one", b"one"))

        typ, data = self.m.uid("FETCH", str(u2), "(BODY.PEEK[HEADER.FIELDS (Subject)])")
        self.assertEqual(data[0][1], b"Subject: two\r\n\r\n")
        typ, data = self.m.uid("FETCH", str(u2), "(BODY.PEEK[TEXT] BODY.PEEK[HEADER])")
        self.assertEqual(data[0][1], b"body two\r\n")
        typ, data = self.m.uid("FETCH", str(u2), "(FLAGS)")
        self.assertIn(b"FLAGS ()", data[0])
        # BODY[] without PEEK marks the message seen.
        typ, data = self.m.uid("FETCH", str(u2), "(BODY[])")
        self.assertIn(b"\\Seen", b" ".join(x if isinstance(x, bytes) else x[0] for x in data))
        self.assertEqual(self.m.check()[0], "OK")

    def test_store_search_expunge_close(self):
        uids = [self.append(b"m%d" % i)[1] for i in range(5)]
        self.m.select("Box")
        typ, data = self.m.uid("SEARCH", None, "ALL")
        self.assertEqual(data[0].split(), [str(u).encode() for u in uids])
        typ, data = self.m.store("2", "+FLAGS", "(\\Deleted \\Flagged)")
        self.assertIn(b"FLAGS (\\Deleted \\Flagged)", data[0])
        typ, data = self.m.uid("STORE", "%d:%d" % (uids[3], uids[4]), "+FLAGS.SILENT", "(\\Deleted)")
        self.assertEqual((typ, data), ("OK", [None]))
        self.m.uid("STORE", str(uids[4]), "-FLAGS", "(\\Deleted)")
        typ, data = self.m.uid("SEARCH", None, "DELETED")
        self.assertEqual(data[0].split(), [str(uids[1]).encode(), str(uids[3]).encode()])
        typ, data = self.m.expunge()
        self.assertEqual(data, [b"4", b"2"])
        typ, data = self.m.uid("SEARCH", None, "ALL")
        self.assertEqual(data[0].split(), [str(u).encode() for u in (uids[0], uids[2], uids[4])])
        self.m.store("1", "FLAGS", "(\\Deleted)")
        self.assertEqual(self.m.close()[0], "OK")
        self.assertIn(b"MESSAGES 2", self.m.status("Box", "(MESSAGES)")[1][0])

    def test_examine_is_read_only(self):
        self.append(b"ro")
        typ, data = self.m.select("Box", readonly=True)
        self.assertEqual(typ, "OK")
        self.assertIn("READ-ONLY", self.m.untagged_responses)
        typ, data = self.m.store("1", "+FLAGS", "(\\Seen)")
        self.assertEqual(typ, "NO")

    def test_appending_to_a_missing_mailbox_says_trycreate(self):
        typ, data = self.m.append("Missing", None, None, b"x\r\n")
        self.assertEqual(typ, "NO")
        self.assertIn(b"TRYCREATE", data[0])

    def test_other_session_sees_new_and_expunged_messages(self):
        self.append(b"a")
        self.append(b"b")
        self.m.select("Box")
        other = connect("alice")
        other.append("Box", None, None, MESSAGE % (b"c", b"c"))
        other.select("Box")
        other.store("1", "+FLAGS", "(\\Deleted)")
        other.expunge()
        other.logout()
        self.m.noop()
        self.assertEqual(self.m.response("EXPUNGE")[1], [b"1"])
        self.assertEqual(self.m.response("EXISTS")[1][-1], b"2")


class Rights(unittest.TestCase):
    """alice shares folders with bob; bob sees them under user/alice/."""

    def setUp(self):
        self.alice = connect("alice")
        self.alice.create("Shared")
        self.alice.create("Private")
        self.alice.append("Shared", None, None, MESSAGE % (b"s", b"s"))

    def tearDown(self):
        self.alice.delete("Shared")
        self.alice.delete("Private")
        self.alice.logout()

    def test_acl_commands(self):
        a = self.alice
        self.assertEqual(a.setacl("Shared", "bob", "lrs")[0], "OK")
        self.assertEqual(a.setacl("Shared", "anyone@example.com", "l")[0], "OK")
        typ, data = a.getacl("Shared")
        self.assertEqual(data, [b'"Shared" alice lrswipcda anyone@example.com l bob lrs'])
        self.assertEqual(a.setacl("Shared", "bob", "+wi")[0], "OK")
        self.assertEqual(a.setacl("Shared", "bob", "-s")[0], "OK")
        self.assertIn(b"bob lrwi", a.getacl("Shared")[1][0])
        self.assertEqual(a.myrights("Shared")[1], [b'"Shared" lrswipcda'])
        typ, data = command(a, "LISTRIGHTS", "Shared", "bob")
        self.assertEqual(data, [b'"Shared" bob "" l r s w i p c d a'])
        self.assertEqual(a.deleteacl("Shared", "anyone@example.com")[0], "OK")
        self.assertNotIn(b"anyone", a.getacl("Shared")[1][0])
        typ, data = a.setacl("Shared", "alice", "l")
        self.assertEqual(typ, "NO")

    def test_second_user_is_held_to_the_rights(self):
        b = connect("bob")
        self.assertEqual([n for n, _ in listed(b, "user/*")], [])
        self.assertEqual(b.select("user/alice/Shared")[0], "NO")

        self.alice.setacl("Shared", "bob", "lr")
        names = listed(b, "user/*")
        self.assertEqual(names, [("user/alice", "\\Noselect"), ("user/alice/Shared", "")])
        self.assertIn(("user", "\\Noselect"), listed(b, "%"))
        self.assertEqual(b.myrights("user/alice/Shared")[1], [b'"user/alice/Shared" lr'])
        # Without write rights the mailbox opens read-only (imaplib's select() would raise).
        typ, data = b._simple_command("SELECT", "user/alice/Shared")
        self.assertEqual(typ, "OK")
        self.assertIn("READ-ONLY", b.untagged_responses)
        b.untagged_responses.clear()
        b.state = "SELECTED"
        self.assertEqual(b.fetch("1", "(BODY.PEEK[])")[1][0][1], MESSAGE % (b"s", b"s"))
        for name, args in (("APPEND", ("user/alice/Shared", None, None, b"x\r\n")),
                           ("GETACL", ("user/alice/Shared",)),
                           ("SETACL", ("user/alice/Shared", "bob", "lrswipcda")),
                           ("CREATE", ("user/alice/Shared/Sub",)),
                           ("DELETE", ("user/alice/Shared",))):
            typ, data = getattr(b, name.lower())(*args)
            self.assertEqual(typ, "NO", name)
        self.assertEqual(b.status("user/alice/Private", "(MESSAGES)")[0], "NO")
        b.close()

        self.alice.setacl("Shared", "bob", "lrswida")
        b.select("user/alice/Shared")
        self.assertNotIn("READ-ONLY", b.untagged_responses)
        typ, data = b.append("user/alice/Shared", "(\\Seen)", None, MESSAGE % (b"b", b"b"))
        self.assertIn(b"APPENDUID", data[0])
        self.assertEqual(b.store("1", "+FLAGS", "(\\Deleted)")[0], "OK")
        self.assertEqual(b.expunge()[0], "OK")
        self.assertEqual(b.setacl("user/alice/Shared", "carol", "lr")[0], "OK")
        b.logout()
        self.assertIn(b"carol lr", self.alice.getacl("Shared")[1][0])

    def test_domain_and_anyone_identifiers(self):
        self.alice.setacl("Shared", "anyone@example.com", "lr")
        b, c = connect("bob"), connect("carol")
        self.assertEqual(b.select("user/alice/Shared", readonly=True)[0], "OK")
        self.assertEqual(c.select("user/alice/Shared", readonly=True)[0], "NO")
        self.alice.setacl("Shared", "anyone", "l")
        self.assertEqual(c.myrights("user/alice/Shared")[1], [b'"user/alice/Shared" l'])
        b.logout()
        c.logout()


class GroupWare(unittest.TestCase):
    def setUp(self):
        self.m = connect("alice")

    def tearDown(self):
        self.m.logout()

    def test_greeting_proof(self):
        challenge = "Ab3dEf7hIj9kLm1n"
        typ, data = command(self.m, "XGWINIT", "1.0", challenge)
        self.assertEqual(typ, "OK")
        version, proof = data[0].split(b" ")
        self.assertEqual(version, b'"%s"' % os.environ["GW_VERSION"].encode())
        expected = b"GW" + hashlib.md5((challenge + "GroupWare").encode()).digest()
        self.assertEqual(base64.b64decode(proof), expected)

    def test_folder_list_with_classes(self):
        self.assertEqual(command(self.m, "XGWCREATE", "Contacts", "IPF.Contact")[0], "OK")
        self.assertEqual(command(self.m, "XGWCREATE", "Contacts/Work", "IPF.Contact")[0], "OK")
        self.assertEqual(command(self.m, "XGWCREATE", "Plain")[0], "OK")
        typ, data = command(self.m, "XGWLIST", '""', "*")
        self.assertIn(b'() "/" "Contacts" "IPF.Contact"', data)
        self.assertIn(b'() "/" "Contacts/Work" "IPF.Contact"', data)
        self.assertIn(b'() "/" "Plain" NIL', data)
        self.assertIn(b'() "/" "INBOX" NIL', data)
        self.m.rename("Contacts", "People")
        typ, data = command(self.m, "XGWLIST", '""', "People*")
        self.assertEqual(data, [b'() "/" "People" "IPF.Contact"',
                                b'() "/" "People/Work" "IPF.Contact"'])
        self.m.delete("People")
        self.m.delete("Plain")

    def test_user_list(self):
        typ, data = command(self.m, "XGWUSERLIST", answer="XGWUSER")
        self.assertEqual(data, [b'"alice" "Alice Example"', b'"bob" "Bob Builder"',
                                b'"carol" "Carol"', b'"anyone" "All users"',
                                b'"anyone@example.com" "All users of example.com"',
                                b'"anyone@other.org" "All users of other.org"'])

    def test_installer_delivery(self):
        typ, data = command(self.m, "XSWAPLET")
        self.assertEqual(typ, "OK")
        with open(os.environ["GW_INSTALLER"], "rb") as f:
            installer = f.read()
        # imaplib hands back the two literals as (prefix, bytes) pairs.
        self.assertEqual(data[0][1], installer)
        signature = data[1][1]
        self.assertEqual(len(signature), 64)
        with tempfile.TemporaryDirectory() as tmp:
            sig = os.path.join(tmp, "sig")
            with open(sig, "wb") as f:
                f.write(signature)
            rc = subprocess.run(["openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                 os.environ["GW_PUBKEY"], "-rawin", "-in", os.environ["GW_INSTALLER"],
                                 "-sigfile", sig], capture_output=True)
            self.assertEqual(rc.returncode, 0, rc.stdout + rc.stderr)


if __name__ == "__main__":
    unittest.main()
