#!/usr/bin/env bash
# Renders every window of the mail client stand-in for people to look at: runs the demo (two
# desktops, Alice's and Bob's, synchronised through a GroupWare server on 127.0.0.1), then opens
# each desktop in the GUI host on the offscreen platform and saves a screenshot of each window.
#
#   scripts/gui-tour.sh [BIN-DIR]      (default build/bin; needs gwserver, outlook-host, fernlink-sync)
#
# The folder holding the pictures is named at the end.
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fernlink-tour.XXXXXX")
shots="$work/screenshots"
mkdir -p "$shots"

echo "== the demo's two desktops"
TMPDIR="$work" "$here/demo.sh" "$bin" >"$work/demo.log" 2>&1 ||
    { echo "gui-tour: the demo failed; see $work/demo.log" >&2; exit 1; }
demo=$(find "$work" -maxdepth 1 -type d -name 'fernlink-demo.*' | head -n 1)
[[ -n "$demo" && -d "$demo/alice" && -d "$demo/bob" ]] ||
    { echo "gui-tour: the demo left no desktops in $work" >&2; exit 1; }

# tour DESKTOP NAME: runs the GUI script read from standard input on that desktop.
tour() {
    local root=$1 name=$2
    cat >"$work/$name.script"
    # A window waiting for an answer nobody gives would hang the tour: it has two minutes.
    if ! QT_QPA_PLATFORM=offscreen timeout 120 "$bin/outlook-host" --root "$root" \
        --script "$work/$name.script" >"$work/$name.log" 2>&1; then
        echo "gui-tour: $name failed:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
}

echo "== Alice's desktop"
tour "$demo/alice" alice <<EOF
profile Outlook
load-extensions
show-folder Alice/Contacts
screenshot "$shots/01-alice-explorer-contacts.png"
open-item Alice/Contacts "Carl Jones"
screenshot "$shots/02-alice-contact.png" "Carl Jones - Contact"
close-window "Carl Jones - Contact"
show-folder Alice/Calendar
screenshot "$shots/03-alice-explorer-calendar.png"
open-item Alice/Calendar "Team meeting"
screenshot "$shots/04-alice-appointment.png" "Team meeting - Appointment"
close-window "Team meeting - Appointment"
show-folder Alice/Tasks
open-item Alice/Tasks "Write the report"
screenshot "$shots/05-alice-task.png" "Write the report - Task"
close-window "Write the report - Task"
show-folder Alice/Notes
open-item Alice/Notes "Parking: level 3"
screenshot "$shots/06-alice-note.png" "Parking: level 3 - Note"
close-window "Parking: level 3 - Note"
open-property-sheet folder Alice/Contacts
screenshot "$shots/07-alice-folder-properties.png" "Contacts Properties"
press-sheet cancel
open-property-sheet store Alice
screenshot "$shots/08-alice-store-properties.png" "Alice Properties"
press-sheet cancel
open-property-sheet tools-options
screenshot "$shots/09-alice-tools-options.png" "Options"
press-sheet cancel
quit
EOF

echo "== Bob's desktop"
bob_store="127.0.0.1 - bob"
tour "$demo/bob" bob <<EOF
profile Outlook
load-extensions
show-folder "$bob_store/user/alice/Contacts"
screenshot "$shots/10-bob-explorer-shared-contacts.png"
show-folder "$bob_store/user/alice/Calendar"
screenshot "$shots/11-bob-explorer-shared-calendar.png"
quit
EOF

echo
echo "gui-tour: the screenshots are in $shots"
