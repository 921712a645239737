#!/bin/sh
# Our TNEF output read by two decoders written by others (the Debian `tnef` and `ytnef`
# programs): each real-world sample is read into a store message with tnef-tool, written back as a
# winmail.dat, and both programs must list the attachments by name and extract them byte for byte
# the same as tnef-tool extracts them from the store.
#
# usage: crosscheck.sh TNEF_TOOL CORPORA_DIR [SAMPLE...]
# Exit status 77 (skipped) when the corpora or the programs are missing.
set -u

tool=$1
samples_dir=$2/tnef/samples
shift 2

if [ ! -d "$samples_dir" ]; then
    echo "corpora not present: skipped"
    exit 77
fi
for program in tnef ytnef; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$program is not installed: skipped"
        exit 77
    fi
done
if [ $# -eq 0 ]; then
    set -- $(cd "$samples_dir" && ls *.tnef | sed 's/\.tnef$//')
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
tab=$(printf '\t')

fail() {
    echo "FAIL $sample: $*"
    failures=$((failures + 1))
}

for sample in "$@"; do
    in=$samples_dir/$sample.tnef
    d=$work/$sample
    mkdir -p "$d/ours" "$d/tnef" "$d/ytnef" "$d/ytnef-original"

    if ! id=$("$tool" decode "$in" --store "$d/store.pst" --extract "$d/ours" --quiet \
            2>"$d/extracted"); then
        fail "tnef-tool cannot read it: $(cat "$d/extracted")"
        continue
    fi
    if ! "$tool" encode "$d/store.pst" "$id" "$d/winmail.dat" 2>"$d/encode.log"; then
        fail "tnef-tool cannot write it back: $(cat "$d/encode.log")"
        continue
    fi

    if ! tnef -t "$d/winmail.dat" >"$d/tnef.list" 2>&1; then
        fail "tnef cannot list our output: $(cat "$d/tnef.list")"
        continue
    fi
    if ! tnef --overwrite -C "$d/tnef" "$d/winmail.dat" >"$d/tnef.log" 2>&1 || [ -s "$d/tnef.log" ]; then
        fail "tnef complains about our output: $(cat "$d/tnef.log")"
    fi
    ytnef -f "$d/ytnef" "$d/winmail.dat" >"$d/ytnef.log" 2>&1
    # ytnef has limits of its own (sizes, name lengths) that some real files exceed already; it
    # must read our output whenever it reads the original.
    ytnef -f "$d/ytnef-original" "$in" >"$d/ytnef-original.log" 2>&1
    check_ytnef=yes
    if grep -q ERROR "$d/ytnef-original.log"; then
        check_ytnef=no
    elif grep -q ERROR "$d/ytnef.log"; then
        fail "ytnef complains about our output: $(cat "$d/ytnef.log")"
    fi

    # tnef-tool reports each attachment it wrote as: Wrote DIR/FILE (SIZE bytes) for "NAME"; FILE
    # differs from NAME when attachments share a name, of which the other programs keep one file.
    sed -n 's|^Wrote .*/ours/\(.*\) (\([0-9]*\) bytes) for "\(.*\)"$|\1\t\2\t\3|p' \
        "$d/extracted" >"$d/by-value"
    cut -f3 "$d/by-value" | sort -u >"$d/names"
    while IFS= read -r name; do
        if ! grep -qxF "$name$tab|$tab$name" "$d/tnef.list"; then
            fail "tnef does not list $name"
        fi
        tnef_same=no
        ytnef_same=no
        any_data=no
        while IFS="$tab" read -r file size from; do
            [ "$from" = "$name" ] || continue
            cmp -s "$d/ours/$file" "$d/tnef/$name" && tnef_same=yes
            for theirs in "$d"/ytnef/*; do
                cmp -s "$d/ours/$file" "$theirs" && ytnef_same=yes
            done
            [ "$size" -gt 0 ] && any_data=yes
        done <"$d/by-value"
        [ "$tnef_same" = yes ] || fail "tnef does not extract $name as it was stored"
        # ytnef names files after other properties (and writes none for an attachment without
        # data): the data must be among what it wrote.
        if [ "$check_ytnef" = yes ] && [ "$any_data" = yes ] && [ "$ytnef_same" = no ]; then
            fail "ytnef does not extract $name as it was stored"
        fi
    done <"$d/names"
    echo "ok $sample: $(wc -l <"$d/by-value") attachments, ytnef checked: $check_ytnef"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
