#!/usr/bin/env bash
# Starts outlook-host on the real xcb platform under a private Xvfb server and takes a screenshot
# of the explorer. Exit 77 (skipped) when Xvfb is not installed.
#   xvfb_screenshot_test.sh OUTLOOK_HOST SCREENSHOT_DIR
set -euo pipefail
host=$1
shots=$2
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fernlink-xvfb.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$shots"
shot="$shots/xcb-explorer.png"
rm -f "$shot"
cat >"$work/script" <<SCRIPT
profile Outlook
add-store Alice
create-item Alice/Contacts contact subject="Ann Smith" name="Ann Smith" email=ann@example.com
show-folder Alice/Contacts
screenshot "$shot"
quit
SCRIPT
# -a picks a free display number; the server is private to this run.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$host" --root "$work/desktop" --script "$work/script"
[[ -s "$shot" ]] || { echo "no screenshot was written"; exit 1; }
# A PNG file starts with these eight bytes.
[[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]] ||
    { echo "the screenshot is not a PNG file"; exit 1; }
echo "screenshot: $shot"
