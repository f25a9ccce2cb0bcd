#!/usr/bin/env bash
# check-domain-layers.sh ROOT: fails when a folder of the editor's domain
# (Editor/domain) includes a folder above it. The folders, lowest first:
# messages, song, presets, medium, transfer, model, control, selftest. A folder
# may include its own headers and those of the folders below; the tests may use
# any folder to build their fixtures and are not checked.
# check-domain-layers.sh --self-test: shows that a bad include is caught.
set -euo pipefail

folders=(messages song presets medium transfer model control selftest)
declare -A rankOf
for i in "${!folders[@]}"; do
    rankOf[${folders[$i]}]=$i
done

check() {
    local root=$1 bad=0 folder hit file line target
    for folder in "${folders[@]}"; do
        [[ -d $root/Editor/domain/$folder ]] || continue
        while IFS= read -r hit; do
            file=${hit%%:*}
            line=${hit#*:}
            target=${line#*\"Editor/domain/}
            target=${target%%/*}
            if [[ -n ${rankOf[$target]:-} ]] && (( rankOf[$target] > rankOf[$folder] )); then
                echo "${file#"$root"/}: $folder includes $target: $line" >&2
                bad=1
            fi
        done < <(grep -rE --include='*.h' --include='*.cpp' --exclude-dir=tests \
                      '^[[:space:]]*#[[:space:]]*include[[:space:]]*"Editor/domain/[A-Za-z0-9_]+/' \
                      "$root/Editor/domain/$folder" || true)
    done
    return $bad
}

self_test() {
    local tree
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' RETURN
    local d=$tree/Editor/domain
    mkdir -p "$d/messages" "$d/song" "$d/medium" "$d/transfer" "$d/model" "$d/control" "$d/selftest" "$d/tests"
    printf '#include "Editor/domain/messages/AppMessages.h"\n' > "$d/song/Pattern.cpp"
    printf '#include "Editor/domain/song/Pattern.h"\n#include "Editor/domain/medium/Song.h"\n' > "$d/transfer/WavExport.cpp"
    printf '#include "Editor/domain/transfer/ToneImport.h"\n' > "$d/model/Model.cpp"
    printf '#include "Editor/domain/control/Domain.h"\n' > "$d/selftest/DomainTest.cpp"
    printf '#include "Editor/domain/selftest/ZTTest.h"\n' > "$d/tests/SelfTestTest.cpp"
    if ! check "$tree" 2>/dev/null; then
        echo "self-test: a tree that keeps the order was refused" >&2
        return 1
    fi
    local cases=(
        "song/Pattern.cpp|#include \"Editor/domain/presets/PresetTables.h\""
        "song/Song.h|  #  include \"Editor/domain/medium/SongFolder.h\""
        "messages/AppMessages.cpp|#include \"Editor/domain/control/Domain.h\""
        "medium/ToneFile.cpp|#include \"Editor/domain/control/AppMessages.h\""
        "transfer/WavExport.cpp|#include \"Editor/domain/model/Model.h\""
        "model/Model.cpp|#include \"Editor/domain/control/Domain.h\""
        "control/Domain.cpp|#include \"Editor/domain/selftest/DomainTest.h\""
    )
    local item file text
    for item in "${cases[@]}"; do
        file=${item%%|*}
        text=${item#*|}
        cp "$d/$file" "$tree/saved" 2>/dev/null || : > "$tree/saved"
        printf '%s\n' "$text" >> "$d/$file"
        if check "$tree" 2>/dev/null; then
            echo "self-test: not caught: $file: $text" >&2
            return 1
        fi
        mv "$tree/saved" "$d/$file"
    done
    echo "self-test: every bad include was caught"
}

if [[ ${1:-} == --self-test ]]; then
    self_test
else
    check "${1:?usage: check-domain-layers.sh ROOT | --self-test}"
fi
