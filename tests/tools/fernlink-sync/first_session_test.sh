#!/bin/bash
# Runs the shell block of "A first session" in docs/fernlink-sync.md, every command in order, in a
# fresh home folder, and checks what the user should see. "make install" is the install rule run
# directly (cmake --install of this build), and systemctl checks that the units it is asked to
# load are installed, since a test has no user manager.
#   first_session_test.sh DOC BUILD-DIR
set -u
doc=$1
build=$2
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$home"' EXIT
fail() {
    echo "first_session_test: $*" >&2
    exit 1
}

block=$(awk '/^## A first session/ {inside = 1} inside && /^```sh$/ {code = 1; next}
             code && /^```$/ {exit} code {print}' "$doc")
[ -n "$block" ] || fail "no shell block under 'A first session' in $doc"

cat >"$home/harness.sh" <<HARNESS
set -e
# A failing command ends the session; the trial server must not outlive it (it would hold the
# output open).
# (With no job left, kill fails; under set -e that would fail the session.)
trap 'kill \$(jobs -p) 2>/dev/null || true' EXIT
make() {
    [ "\$1" = install ] && [ "\${2%%=*}" = PREFIX ] || return 2
    cmake --install "$build" --prefix "\${2#PREFIX=}" >/dev/null
}
systemctl() {
    case "\$*" in
    "--user daemon-reload") [ -f ~/.local/share/systemd/user/fernlink-sync.service ] ;;
    "--user enable --now fernlink-sync.timer") [ -f ~/.local/share/systemd/user/fernlink-sync.timer ] ;;
    *) return 2 ;;
    esac
}
HARNESS
printf '%s\n' "$block" >>"$home/harness.sh"

output=$(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    bash -x "$home/harness.sh" 2>&1) || { printf '%s\n' "$output" >&2; fail "a command failed"; }

expect() {
    printf '%s\n' "$output" | grep -qF -- "$1" || { printf '%s\n' "$output" >&2; fail "$2"; }
}
expect "127.0.0.1 - alice" "setup did not print the store's name"
expect "alice@127.0.0.1:" "list did not show the account"
expect "Synchronizing 127.0.0.1 - alice/Contacts" "the run did not synchronise Contacts"
[ -f "$home/.local/share/fernlink-desktop/local/Corvane GroupWare/Fernlink.log" ] ||
    fail "the default desktop root was not used"
# The first listing says "never"; the one after the run has a time for every folder.
last_list=$(printf '%s\n' "$output" | awk '/^  Folder +Server/ {list = ""} {list = list $0 "\n"} END {printf "%s", list}')
printf '%s\n' "$output" | grep -q "never" || fail "the first listing had no 'never'"
printf '%s' "$last_list" | grep -q "never" && fail "a folder was not synchronised: $last_list"
echo "first_session_test: every command of the first session ran"
