#!/usr/bin/env bash
# The plug-in in the GUI host, as a user meets it: runs the demo (Alice's and Bob's desktops and a
# GroupWare server on 127.0.0.1), starts the server again on the demo's data and port, registers
# libfernlink.so on Alice's desktop, and opens it in the GUI host on the offscreen platform. Alice
# adds an appointment, clicks from Contacts to Calendar and watches the sync manager window until
# its requests are done. Bob then reads Alice's shared Calendar on the server over IMAP.
#
#   scripts/plugin-tour.sh [BIN-DIR]   (default build/bin; needs gwserver, outlook-host,
#                                       fernlink-sync, libfernlink.so beside them in ../lib, python3)
#
# The folder holding the screenshots and logs is named at the end.
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
library=$(cd "$bin/../lib" && pwd)/libfernlink.so
[[ -f "$library" ]] || { echo "plugin-tour: $library is missing" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/fernlink-plugin-tour.XXXXXX")
shots="$work/screenshots"
mkdir -p "$shots"
server_pid=""
trap '[[ -n "$server_pid" ]] && kill -TERM "$server_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

echo "== the demo's two desktops"
TMPDIR="$work" "$here/demo.sh" "$bin" >"$work/demo.log" 2>&1 ||
    { echo "plugin-tour: the demo failed; see $work/demo.log" >&2; exit 1; }
demo=$(find "$work" -maxdepth 1 -type d -name 'fernlink-demo.*' | head -n 1)
port=$(sed -n 's/^listening on 127\.0\.0\.1://p' "$work/demo.log" | head -n 1)
[[ -n "$demo" && -n "$port" ]] || { echo "plugin-tour: the demo left no desktops" >&2; exit 1; }

echo "== the server again, on 127.0.0.1:$port"
"$bin/gwserver" serve --data "$demo/server" --listen "127.0.0.1:$port" 2>"$work/gwserver.log" &
server_pid=$!
for _ in $(seq 100); do
    grep -q "listening imap" "$work/gwserver.log" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/gwserver.log" >&2; exit 1; }
    sleep 0.1
done

echo "== Alice's desktop with the plug-in"
cat >"$work/alice.script" <<EOF
profile Outlook
register-extension "Corvane GroupWare" "4.0;$library;1;11000000000101;1100010"
load-extensions
click-tray-icon
create-item Alice/Calendar appointment subject="Dentist" start="2026-12-18 08:00" end="2026-12-18 09:00"
show-folder Alice/Contacts
screenshot "$shots/01-explorer-contacts.png"
show-folder Alice/Calendar
screenshot "$shots/02-sync-manager-requests.png" "Corvane GroupWare Sync Manager"
screenshot "$shots/03-explorer-calendar.png"
wait-lists-empty "Corvane GroupWare Sync Manager"
screenshot "$shots/04-sync-manager-done.png" "Corvane GroupWare Sync Manager"
quit
EOF
QT_QPA_PLATFORM=offscreen timeout 120 "$bin/outlook-host" --root "$demo/alice" \
    --script "$work/alice.script" >"$work/alice.log" 2>&1 ||
    { echo "plugin-tour: Alice's run failed:" >&2; cat "$work/alice.log" >&2; exit 1; }
echo "-- the plug-in log"
sed -n '/Creating sync manager window/,$p' "$demo/alice/local/Corvane GroupWare/Fernlink.log" |
    grep -E "Queued|Synchronizing folder [A-Z]|to upload|complete$|shutting down"

echo "== on the server: Bob reads Alice's Calendar"
bob_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
printf '%s\n' "$bob_password" | "$bin/gwserver" passwd --data "$demo/server" bob
printf '%s\n' "$bob_password" | python3 -c '
import imaplib, sys
server = imaplib.IMAP4("127.0.0.1", int(sys.argv[1]))
server.login("bob", sys.stdin.readline().strip())
server.select("\"user/alice/Calendar\"", readonly=True)
typ, data = server.uid("FETCH", "1:*", "(BODY.PEEK[HEADER.FIELDS (SUBJECT)])")
subjects = [part[1].decode().strip() for part in data if isinstance(part, tuple)]
print("\n".join(subjects))
server.logout()
sys.exit(0 if "Subject: Dentist" in subjects else 1)
' "$port" || { echo "plugin-tour: the appointment did not reach the server" >&2; exit 1; }

echo
echo "plugin-tour: the screenshots are in $shots"
