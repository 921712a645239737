#!/bin/sh
# Every attachment that the Debian `tnef` or `ytnef` program extracts from a file, tnef-tool
# extracts too, byte for byte; files that neither of them reads count as extracting nothing.
# Two things they write are not attachments of the stream as it stands: `tnef` writes an OLE
# object (PT_OBJECT) with its 16-byte interface identifier in front of the storage, which is
# compared without it, and an embedded message as that identifier and the original nested stream,
# where tnef-tool writes the message as it stored it: there every file that `tnef` extracts from
# their nested stream must come out of one of ours; `ytnef` writes calendar.ics, a rendering of an appointment's properties,
# which is left out.
#
# usage: extract_superset.sh [--table] TNEF_TOOL SAMPLE_DIR...
# --table prints one Markdown row per file: name, and how many attachments each program wrote.
# Exit status 77 (skipped) when no sample folder or one of the programs is missing.
set -u

table=no
if [ "${1:-}" = --table ]; then
    table=yes
    shift
fi
tool=$1
shift
for program in tnef ytnef; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$program is not installed: skipped"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checked=0

# Whether every file `tnef` extracts from stream $2 comes out of stream $1 byte for byte.
same_attachments() {
    rm -rf "$work/a" "$work/b"
    mkdir -p "$work/a" "$work/b"
    (cd "$work/a" && tnef --overwrite "$1") >/dev/null 2>&1
    (cd "$work/b" && tnef --overwrite "$2") >/dev/null 2>&1
    for f in "$work"/b/*; do
        [ -f "$f" ] || continue
        cmp -s "$f" "$work/a/$(basename "$f")" || return 1
    done
    return 0
}

count() {
    find "$1" -type f | wc -l | tr -d ' '
}

for dir in "$@"; do
    [ -d "$dir" ] || continue
    for in in "$dir"/*.tnef; do
        [ -f "$in" ] || continue
        sample=$(basename "$in" .tnef)
        d=$work/$(basename "$dir")-$sample
        mkdir -p "$d/ours" "$d/tnef" "$d/ytnef"
        "$tool" decode "$in" --extract "$d/ours" --quiet >/dev/null 2>"$d/ours.log"
        ours_rc=$?
        case $in in /*) ;; *) in=$(pwd)/$in ;; esac
        (cd "$d/tnef" && tnef --overwrite "$in") >"$d/tnef.log" 2>&1
        ytnef -f "$d/ytnef/" "$in" >"$d/ytnef.log" 2>&1
        rm -f "$d/ytnef/calendar.ics"
        for theirs in "$d"/tnef/* "$d"/ytnef/*; do
            [ -f "$theirs" ] || continue
            found=no
            for mine in "$d"/ours/*; do
                [ -f "$mine" ] || continue
                if cmp -s "$mine" "$theirs"; then
                    found=yes
                    break
                fi
                iid=$(od -An -tx1 -N16 "$theirs" | tr -d ' \n')
                case $iid in
                0703020000000000c000000000000046)  # IID_IMessage
                    case $mine in *.tnef) ;; *) continue ;; esac
                    tail -c +17 "$theirs" >"$work/nested.tnef"
                    if same_attachments "$mine" "$work/nested.tnef"; then
                        found=yes
                        break
                    fi
                    ;;
                ????????????????c000000000000046)  # another OLE interface
                    if tail -c +17 "$theirs" | cmp -s "$mine" -; then
                        found=yes
                        break
                    fi
                    ;;
                esac
            done
            if [ "$found" = no ]; then
                echo "FAIL $sample: $(basename "$(dirname "$theirs")") extracts $(basename "$theirs"), tnef-tool does not (rc $ours_rc)"
                failures=$((failures + 1))
            fi
        done
        checked=$((checked + 1))
        if [ "$table" = yes ]; then
            echo "| $sample | $(count "$d/ours") | $(count "$d/tnef") | $(count "$d/ytnef") |"
        fi
    done
done

if [ "$checked" -eq 0 ]; then
    echo "no samples: skipped"
    exit 77
fi
if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "ok: $checked files"
