#!/usr/bin/env python3
"""What the demo made through gwserver's front, read straight from Dovecot with imaplib: the
mailboxes with their folder classes, the items as messages with their flags, and the sharing as
ACL entries. Arguments: the Dovecot port; "login password" lines on standard input."""
import email
import email.header
import imaplib
import sys

CLASS_ENTRY = "/shared/vendor/fernlink/folder-class"
imaplib.Commands["GETMETADATA"] = ("AUTH", "SELECTED")

port = int(sys.argv[1])
passwords = dict(line.split(" ", 1) for line in sys.stdin.read().splitlines() if line)
problems = []


def login(user):
    m = imaplib.IMAP4("127.0.0.1", port)
    m.login(user, passwords[user])
    return m


def folder_class(m, mailbox):
    typ, _ = m._simple_command("GETMETADATA", mailbox, CLASS_ENTRY)
    data = m.untagged_responses.pop("METADATA", [])
    if typ != "OK" or not data:
        return None
    item = data[0]
    return item[1].decode() if isinstance(item, tuple) else None


def live_messages(m, mailbox):
    """Subject -> flags of the messages not marked deleted."""
    m.select(imaplib_quote(mailbox), readonly=True)
    typ, data = m.uid("FETCH", "1:*", "(FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])")
    out = {}
    for item in data:
        if not isinstance(item, tuple):
            continue
        flags = imaplib.ParseFlags(item[0])
        header = email.message_from_bytes(item[1])
        subject = str(email.header.make_header(email.header.decode_header(header["Subject"] or "")))
        if b"\\Deleted" not in flags:
            out[subject] = flags
    m.close()
    return out


def imaplib_quote(name):
    return '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'


def acl_of(m, mailbox, who):
    typ, data = m.getacl(imaplib_quote(mailbox))
    words = data[0].decode().split(" ")[1:] if typ == "OK" else []
    return dict(zip(words[0::2], words[1::2])).get(who, "")


alice = login("alice")
_, listed = alice.list()
names = {line.decode().rsplit(' "/" ', 1)[1].strip('"') for line in listed}
expected_classes = {"Contacts": "IPF.Contact", "Calendar": "IPF.Appointment",
                    "Tasks": "IPF.Task", "Notes": "IPF.StickyNote"}
for mailbox, wanted in expected_classes.items():
    if mailbox not in names:
        problems.append(f"mailbox {mailbox} missing on Dovecot (has {sorted(names)})")
        continue
    got = folder_class(alice, mailbox)
    if got != wanted:
        problems.append(f"{mailbox}: folder class {got!r}, expected {wanted!r}")

# Eve Park is Bob's: he holds no "s" right on the folder, so his append keeps no \Seen.
SEEN_NOT_KEPT = {"Eve Park"}
expected_items = {
    "Contacts": ({"Carl Jones", "Eve Park"}, {"Ann Smith", "Dora Lee"}),
    "Calendar": ({"Doctor", "Lunch with Bob", "Project review", "Team meeting"}, set()),
    "Tasks": ({"Write the report"}, set()),
    "Notes": ({"Parking: level 3"}, set()),
}
for mailbox, (present, gone) in expected_items.items():
    if mailbox not in names:
        continue
    live = live_messages(alice, mailbox)
    for subject in sorted(present - live.keys()):
        problems.append(f"{mailbox}: no message {subject!r} (has {sorted(live)})")
    for subject in sorted(gone & live.keys()):
        problems.append(f"{mailbox}: {subject!r} should be deleted")
    for subject in sorted((present - SEEN_NOT_KEPT) & live.keys()):
        if b"\\Seen" not in live[subject]:
            problems.append(f"{mailbox}: {subject!r} lacks \\Seen ({live[subject]})")

for mailbox, must, must_not in (("Contacts", "lrid", ""), ("Calendar", "lr", "id")):
    rights = acl_of(alice, mailbox, "bob")
    if any(c not in rights for c in must) or any(c in rights for c in must_not):
        problems.append(f"{mailbox}: bob holds {rights!r}, expected {must} without {must_not}")
alice.logout()

bob = login("bob")
_, listed = bob.list()
seen_by_bob = {line.decode().rsplit(' "/" ', 1)[1].strip('"') for line in listed}
for shared in ("user/alice/Contacts", "user/alice/Calendar"):
    if shared not in seen_by_bob:
        problems.append(f"bob does not see {shared}")
if "user/alice/Tasks" in seen_by_bob:
    problems.append("bob sees user/alice/Tasks, which was not shared")
bob.logout()

if problems:
    print("\n".join(problems))
    sys.exit(1)
print("Dovecot holds the four mailboxes with their classes, the items with \\Seen, and bob's rights")
