#!/usr/bin/env bash
# check-framework-layers.sh ROOT: fails when a framework room includes a room above
# it. The rooms, lowest first: script, values, core, midi, views. A room may include
# its own headers and those of the rooms below; tests may use the rooms above to
# build their fixtures and are not checked.
# check-framework-layers.sh --self-test: shows that a bad include is caught.
set -euo pipefail

rooms=(script values core midi views)
declare -A rankOf
for i in "${!rooms[@]}"; do
    rankOf[${rooms[$i]}]=$i
done

check() {
    local root=$1 bad=0 room hit file line target
    for room in "${rooms[@]}"; do
        [[ -d $root/framework/$room ]] || continue
        while IFS= read -r hit; do
            file=${hit%%:*}
            line=${hit#*:}
            target=${line#*\"framework/}
            target=${target%%/*}
            if [[ -n ${rankOf[$target]:-} ]] && (( rankOf[$target] > rankOf[$room] )); then
                echo "${file#"$root"/}: $room includes $target: $line" >&2
                bad=1
            fi
        done < <(grep -rE --include='*.h' --include='*.cpp' --exclude-dir=tests \
                      '^[[:space:]]*#[[:space:]]*include[[:space:]]*"framework/[A-Za-z0-9_]+/' \
                      "$root/framework/$room" || true)
    done
    return $bad
}

self_test() {
    local tree
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' RETURN
    mkdir -p "$tree/framework/script" "$tree/framework/values/tests" "$tree/framework/core" "$tree/framework/midi"
    printf '#include "framework/script/A.h"\n' > "$tree/framework/values/B.h"
    printf '#include "framework/values/B.h"\n#include "framework/script/A.h"\n' > "$tree/framework/midi/C.cpp"
    printf '#include "framework/midi/C.h"\n' > "$tree/framework/values/tests/BTest.cpp"
    if ! check "$tree" 2>/dev/null; then
        echo "self-test: a tree that keeps the order was refused" >&2
        return 1
    fi
    local cases=(
        "values/B.cpp|#include \"framework/midi/PimMidiStruct.h\""
        "values/B.h|  #  include \"framework/core/PimFramework.h\""
        "script/A.cpp|#include \"framework/values/PimStruct.h\""
        "core/D.cpp|#include \"framework/midi/PimMidi.h\""
    )
    local item file text
    for item in "${cases[@]}"; do
        file=${item%%|*}
        text=${item#*|}
        cp "$tree/framework/$file" "$tree/saved" 2>/dev/null || : > "$tree/saved"
        printf '%s\n' "$text" >> "$tree/framework/$file"
        if check "$tree" 2>/dev/null; then
            echo "self-test: not caught: $file: $text" >&2
            return 1
        fi
        mv "$tree/saved" "$tree/framework/$file"
    done
    echo "self-test: every bad include was caught"
}

if [[ ${1:-} == --self-test ]]; then
    self_test
else
    check "${1:?usage: check-framework-layers.sh ROOT | --self-test}"
fi
