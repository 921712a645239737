#!/usr/bin/env bash
# The main job end to end on an embedded default: a GroupWare server on 127.0.0.1, two desktops
# (Alice's and Bob's), Alice's items synchronised to the server, two of her folders shared with Bob,
# changes on both sides, and what each side holds afterwards.
#
#   scripts/demo.sh [BIN-DIR]      (default build/bin; `make demo` builds what it needs first)
#
# With FL_DEMO_DOVECOT=yes the server is gwserver's front mode before a Dovecot started for this
# run (scripts/test-dovecot.sh): the mail then lives on Dovecot. FL_DEMO_BACKEND_CHECK may name a
# program run at the end with the Dovecot port as argument and "login password" lines on its
# standard input, to look at what Dovecot holds.
#
# Everything lives in a fresh temporary folder that is kept afterwards for its logs.
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
for program in gwserver outlook-host fernlink-sync; do
    [[ -x "$bin/$program" ]] || { echo "demo: $bin/$program is missing; run make demo" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fernlink-demo.XXXXXX")
logs="$work/logs"
mkdir -p "$logs"
started=$SECONDS
server_pid=""

dovecot_dir=""
stop_server() {
    if [[ -n "$server_pid" ]]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
    if [[ -n "$dovecot_dir" ]]; then
        "$(dirname "$0")/test-dovecot.sh" stop "$dovecot_dir" || true
        dovecot_dir=""
    fi
}
trap 'stop_server; echo "demo: logs are in $logs and in each desktop under $work" >&2' EXIT

step() { printf '\n== %s\n' "$*"; }

# Passwords are made for this run only; nothing here is a built-in secret.
alice_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
bob_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')

step "GroupWare server with the users alice and bob"
server_data="$work/server"
printf '%s\n' "$alice_password" |
    "$bin/gwserver" useradd --data "$server_data" alice --full-name "Alice Example" --domain example.com
printf '%s\n' "$bob_password" |
    "$bin/gwserver" useradd --data "$server_data" bob --full-name "Bob Example" --domain example.com
backend=()
if [[ "${FL_DEMO_DOVECOT:-}" == yes ]]; then
    dovecot_dir="$work/dovecot"
    printf '%s\n' "$alice_password" | "$(dirname "$0")/test-dovecot.sh" user "$dovecot_dir" alice
    printf '%s\n' "$bob_password" | "$(dirname "$0")/test-dovecot.sh" user "$dovecot_dir" bob
    dovecot_port=$("$(dirname "$0")/test-dovecot.sh" start "$dovecot_dir" | sed -n 's/^dovecot listening imap 127.0.0.1://p')
    [[ -n "$dovecot_port" ]] || { echo "demo: Dovecot did not start" >&2; exit 1; }
    echo "the server is a front before Dovecot on 127.0.0.1:$dovecot_port"
    backend=(--backend "imap://127.0.0.1:$dovecot_port")
fi
coproc SERVER { exec "$bin/gwserver" serve --data "$server_data" --listen 127.0.0.1:0 "${backend[@]}" 2>"$logs/gwserver.log"; }
server_pid=$SERVER_PID
port=""
while read -r -t 10 word kind address <&"${SERVER[0]}"; do
    if [[ "$word" == "gwserver" && "$kind" == "listening" && "$address" == imap\ * ]]; then
        port=${address##*:}
        break
    fi
done
[[ -n "$port" ]] || { echo "demo: the server did not start; see $logs/gwserver.log" >&2; exit 1; }
echo "listening on 127.0.0.1:$port"

alice="$work/alice"
bob="$work/bob"

# host ROOT LOG: runs the outlook-host script read from standard input against desktop ROOT.
host() {
    local root=$1 log=$2
    cat >"$logs/$log.script"
    "$bin/outlook-host" --headless --root "$root" --script "$logs/$log.script"
}

# whose ROOT: the desktop's owner, as each line of the demo names it.
whose() {
    if [[ $1 == "$alice" ]]; then echo "Alice's desktop"; else echo "Bob's desktop"; fi
}

# sync ROOT PASSWORD LOG [ARGS...]: one fernlink-sync run; its output is kept and shown, each line
# with the desktop it is about.
sync() {
    local root=$1 password=$2 log=$3
    shift 3
    local label
    label=$(whose "$root")
    printf '%s\n' "$password" |
        "$bin/fernlink-sync" --root "$root" --password-stdin "$@" 2>&1 | tee "$logs/$log.log" |
        grep --line-buffered -v '^QStandardPaths: ' | sed -u "s/^/[$label] /"
    return "${PIPESTATUS[1]}"
}

# The changes the demo makes, shown beside the items they touched.
annotate() {
    sed -e "s/^Carl Jones \[.*$/&   <- changed on Alice's desktop: email, company/" \
        -e "s/^Eve Park \[.*$/&   <- added on Bob's desktop/" \
        -e "s/^Lunch with Bob \[.*$/&   <- added on Alice's desktop/" \
        -e 's/^/   /'
}

step "Alice's desktop: a personal-folders store with sample items"
host "$alice" alice-fill <<'EOF'
profile Outlook
add-store Alice
create-item Alice/Contacts contact subject="Ann Smith" name="Ann Smith" given=Ann surname=Smith email=ann@example.com company="Smith & Co"
create-item Alice/Contacts contact subject="Carl Jones" name="Carl Jones" given=Carl surname=Jones email=carl@example.com
create-item Alice/Contacts contact subject="Dora Lee" name="Dora Lee" given=Dora surname=Lee email=dora@example.com
create-item Alice/Calendar appointment subject="Team meeting" start="2026-12-14 09:00" end="2026-12-14 10:00" location="Room 4" recurrence=weekly
create-item Alice/Calendar appointment subject="Project review" start="2026-12-15 14:00" end="2026-12-15 15:00" busy=tentative
create-item Alice/Calendar appointment subject="Doctor" start="2026-12-16 08:00" end="2026-12-16 09:00" sensitivity=private busy=oof
create-item Alice/Tasks task subject="Write the report" due="2026-12-18 17:00" status=1
create-item Alice/Notes note subject="Parking: level 3" color=3
EOF

step "Alice maps the store to her GroupWare mailbox (password remembered)"
printf '%s\n' "$alice_password" |
    "$bin/fernlink-sync" setup --root "$alice" --store Alice --host 127.0.0.1 --port "$port" \
        --login alice --remember-password --password-stdin

step "Alice synchronises"
sync "$alice" "" alice-sync-1

step "Alice shares Contacts (read, add, delete) and Calendar (read) with Bob"
printf '%s\n' "" |
    "$bin/fernlink-sync" permissions --root "$alice" --folder Alice/Contacts --user bob --rights lrid \
        --password-stdin
printf '%s\n' "" |
    "$bin/fernlink-sync" permissions --root "$alice" --folder Alice/Calendar --user bob --rights lr \
        --password-stdin

step "Bob's desktop: a new store mapped to his mailbox (password asked at each run)"
host "$bob" bob-profile <<'EOF'
profile Outlook
EOF
printf '%s\n' "$bob_password" |
    "$bin/fernlink-sync" setup --root "$bob" --new-store --host 127.0.0.1 --port "$port" --login bob \
        --password-stdin

step "Bob synchronises"
sync "$bob" "$bob_password" bob-sync-1

step "Changes on both sides"
echo "Alice changes Carl Jones, deletes Dora Lee and adds Lunch with Bob;"
echo "Bob adds Eve Park to Alice's contacts and deletes Ann Smith there."
bob_store="127.0.0.1 - bob"
host "$alice" alice-change <<'EOF'
profile Outlook
change-item Alice/Contacts "Carl Jones" email=carl.jones@example.org company="Jones Ltd"
delete-item Alice/Contacts "Dora Lee"
create-item Alice/Calendar appointment subject="Lunch with Bob" start="2026-12-17 12:00" end="2026-12-17 13:00"
EOF
host "$bob" bob-change <<EOF
profile Outlook
create-item "$bob_store/user/alice/Contacts" contact subject="Eve Park" name="Eve Park" email=eve@example.com
delete-item "$bob_store/user/alice/Contacts" "Ann Smith"
EOF

step "Both synchronise again (Bob, Alice, Bob)"
sync "$bob" "$bob_password" bob-sync-2
sync "$alice" "" alice-sync-2
sync "$bob" "$bob_password" bob-sync-3

if [[ -n "$dovecot_dir" && -n "${FL_DEMO_BACKEND_CHECK:-}" ]]; then
    step "What Dovecot holds"
    printf 'alice %s\nbob %s\n' "$alice_password" "$bob_password" |
        "$FL_DEMO_BACKEND_CHECK" "$dovecot_port"
fi

step "What each side holds (changes marked; Dora Lee and Ann Smith are gone from both sides)"
for folder in Contacts Calendar Tasks Notes; do
    echo "-- Alice's desktop: Alice/$folder"
    host "$alice" "alice-list-$folder" <<EOF | annotate
profile Outlook
list-items Alice/$folder
EOF
done
for folder in Contacts Calendar; do
    echo "-- Bob's desktop: Alice's $folder, shared with him (user/alice/$folder)"
    host "$bob" "bob-list-$folder" <<EOF | annotate
profile Outlook
list-items "$bob_store/user/alice/$folder"
EOF
done

stop_server
step "Done in $((SECONDS - started)) s"
cat <<EOF
Next:
  scripts/gui-tour.sh $bin
      the same two desktops in the plug-in's windows, saved as screenshots
  fernlink-sync setup --new-store --host HOST --login LOGIN --remember-password
      your own account; then 'fernlink-sync list' and 'fernlink-sync' (docs/fernlink-sync.md)
EOF
