#!/bin/sh
# cmake --install into a fresh prefix (what "make install PREFIX=..." does after building): the
# installed programs run from there alone and answer --version, the manual page of fernlink-sync
# reads with man -l, the completion is valid bash and the systemd units name the installed program.
#   install_test.sh BUILD-DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "install_test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
    { cat "$prefix/install.log" >&2; fail "cmake --install failed"; }

for program in fernlink-sync gwserver outlook-host tnef-tool mapi-inspect; do
    [ -x "$prefix/bin/$program" ] || fail "$program not installed"
    version=$(env -u LD_LIBRARY_PATH "$prefix/bin/$program" --version) ||
        fail "$program --version failed"
    case "$version" in
    "$program (Fernlink) "[0-9]*) ;;
    *) fail "$program --version said '$version'" ;;
    esac
    [ -f "$prefix/share/man/man1/$program.1" ] || fail "no manual page for $program"
done
for library in libcclient.so libfernlink.so; do
    [ -f "$prefix/lib/$library" ] || fail "$library not installed"
done

page=$(LC_ALL=C MANPAGER=cat PAGER=cat man -l "$prefix/share/man/man1/fernlink-sync.1" 2>&1) ||
    fail "man -l failed: $page"
for text in "synchronise GroupWare mailboxes" "--force-delete" "--wait SECONDS" \
    "fernlink-sync (Fernlink)"; do
    printf '%s\n' "$page" | grep -qF -- "$text" || fail "the manual page lacks '$text': $page"
done

bash -n "$prefix/share/bash-completion/completions/fernlink-sync" || fail "completion is not bash"
grep -qx "ExecStart=$prefix/bin/fernlink-sync --all --wait 600" \
    "$prefix/share/systemd/user/fernlink-sync.service" || fail "the service names another program"
grep -qx "OnCalendar=\*:0/15" "$prefix/share/systemd/user/fernlink-sync.timer" ||
    fail "the timer has no schedule"
echo "install_test: installed and checked in $prefix"
