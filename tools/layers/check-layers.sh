#!/usr/bin/env bash
# check-layers.sh SET ROOT: fails when a folder of the set includes a folder above
# it. A folder may include its own headers and those of the folders below; tests
# may use the folders above to build their fixtures and are not checked.
# The sets, each lowest first:
#   framework (framework/): script, values, core, midi, views
#   domain (Editor/domain/): messages, song, presets, medium, transfer, model,
#     control, selftest
# check-layers.sh SET --self-test: shows that a bad include of the set is caught.
set -euo pipefail

set_name=${1:?usage: check-layers.sh framework|domain ROOT | --self-test}
case $set_name in
framework)
    base=framework
    folders=(script values core midi views)
    # Files of a tree that keeps the order, then includes that break it, as FILE|LINE.
    good=(
        "script/A.h|"
        "values/B.h|#include \"framework/script/A.h\""
        "midi/C.cpp|#include \"framework/values/B.h\""
        "midi/C.cpp|#include \"framework/script/A.h\""
        "core/D.cpp|"
        "values/tests/BTest.cpp|#include \"framework/midi/C.h\""
    )
    bad=(
        "values/B.cpp|#include \"framework/midi/PimMidiStruct.h\""
        "values/B.h|  #  include \"framework/core/PimFramework.h\""
        "script/A.cpp|#include \"framework/values/PimStruct.h\""
        "core/D.cpp|#include \"framework/midi/PimMidi.h\""
    )
    ;;
domain)
    base=Editor/domain
    folders=(messages song presets medium transfer model control selftest)
    good=(
        "song/Pattern.cpp|#include \"Editor/domain/messages/AppMessages.h\""
        "transfer/WavExport.cpp|#include \"Editor/domain/song/Pattern.h\""
        "transfer/WavExport.cpp|#include \"Editor/domain/medium/Song.h\""
        "model/Model.cpp|#include \"Editor/domain/transfer/ToneImport.h\""
        "control/Domain.cpp|"
        "messages/AppMessages.cpp|"
        "medium/ToneFile.cpp|"
        "selftest/DomainTest.cpp|#include \"Editor/domain/control/Domain.h\""
        "tests/SelfTestTest.cpp|#include \"Editor/domain/selftest/ZTTest.h\""
    )
    bad=(
        "song/Pattern.cpp|#include \"Editor/domain/presets/PresetTables.h\""
        "song/Song.h|  #  include \"Editor/domain/medium/SongFolder.h\""
        "messages/AppMessages.cpp|#include \"Editor/domain/control/Domain.h\""
        "medium/ToneFile.cpp|#include \"Editor/domain/control/AppMessages.h\""
        "transfer/WavExport.cpp|#include \"Editor/domain/model/Model.h\""
        "model/Model.cpp|#include \"Editor/domain/control/Domain.h\""
        "control/Domain.cpp|#include \"Editor/domain/selftest/DomainTest.h\""
    )
    ;;
*)
    echo "check-layers.sh: unknown set $set_name (framework or domain)" >&2
    exit 2
    ;;
esac

declare -A rankOf
for i in "${!folders[@]}"; do
    rankOf[${folders[$i]}]=$i
done

check() {
    local root=$1 bad=0 folder hit file line target
    for folder in "${folders[@]}"; do
        [[ -d $root/$base/$folder ]] || continue
        while IFS= read -r hit; do
            file=${hit%%:*}
            line=${hit#*:}
            target=${line#*\"$base/}
            target=${target%%/*}
            if [[ -n ${rankOf[$target]:-} ]] && (( rankOf[$target] > rankOf[$folder] )); then
                echo "${file#"$root"/}: $folder includes $target: $line" >&2
                bad=1
            fi
        done < <(grep -rE --include='*.h' --include='*.cpp' --exclude-dir=tests \
                      "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$base/[A-Za-z0-9_]+/" \
                      "$root/$base/$folder" || true)
    done
    return $bad
}

self_test() {
    local tree item file text
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' RETURN
    for item in "${good[@]}"; do
        file=$tree/$base/${item%%|*}
        text=${item#*|}
        mkdir -p "$(dirname "$file")"
        if [[ -n $text ]]; then printf '%s\n' "$text" >> "$file"; else : >> "$file"; fi
    done
    if ! check "$tree" 2>/dev/null; then
        echo "self-test: a tree that keeps the order was refused" >&2
        return 1
    fi
    for item in "${bad[@]}"; do
        file=$tree/$base/${item%%|*}
        text=${item#*|}
        cp "$file" "$tree/saved" 2>/dev/null || : > "$tree/saved"
        printf '%s\n' "$text" >> "$file"
        if check "$tree" 2>/dev/null; then
            echo "self-test: not caught: ${item%%|*}: $text" >&2
            return 1
        fi
        mv "$tree/saved" "$file"
    done
    echo "self-test: every bad include was caught"
}

if [[ ${2:-} == --self-test ]]; then
    self_test
else
    check "${2:?usage: check-layers.sh $set_name ROOT | --self-test}"
fi
