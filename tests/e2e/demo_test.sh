#!/usr/bin/env bash
# `make demo` end to end: the script runs against the built programs, ends well, and both desktops
# hold what the changes on both sides should leave.
#   demo_test.sh DEMO-SCRIPT BIN-DIR
set -euo pipefail
demo=$1
bin=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! TMPDIR="$scratch" "$demo" "$bin" >"$scratch/output" 2>&1; then
    cat "$scratch/output"
    echo "demo_test: the demo failed" >&2
    exit 1
fi

sed -n '/^== What each side holds/,/^== Done/p' "$scratch/output" | sed '1d;$d' | grep -v '^$' >"$scratch/holdings"
cat >"$scratch/expected" <<'HOLDINGS'
-- Alice's desktop: Alice/Contacts
   Carl Jones [IPM.Contact]   <- changed on Alice's desktop: email, company
   Eve Park [IPM.Contact]   <- added on Bob's desktop
-- Alice's desktop: Alice/Calendar
   Doctor [IPM.Appointment] (private)
   Lunch with Bob [IPM.Appointment]   <- added on Alice's desktop
   Project review [IPM.Appointment]
   Team meeting [IPM.Appointment]
-- Alice's desktop: Alice/Tasks
   Write the report [IPM.Task]
-- Alice's desktop: Alice/Notes
   Parking: level 3 [IPM.StickyNote]
-- Bob's desktop: Alice's Contacts, shared with him (user/alice/Contacts)
   Carl Jones [IPM.Contact]   <- changed on Alice's desktop: email, company
   Eve Park [IPM.Contact]   <- added on Bob's desktop
-- Bob's desktop: Alice's Calendar, shared with him (user/alice/Calendar)
   <private appointment> [IPM.Appointment] (private)
   Lunch with Bob [IPM.Appointment]   <- added on Alice's desktop
   Project review [IPM.Appointment]
   Team meeting [IPM.Appointment]
HOLDINGS
if ! diff -u "$scratch/expected" "$scratch/holdings"; then
    cat "$scratch/output"
    echo "demo_test: the desktops hold something else" >&2
    exit 1
fi
