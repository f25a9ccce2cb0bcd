# Run by tools/check-install.sh as `bash --norc --noprofile -i completion-test.sh DEVICE_ROOT`,
# an interactive shell as a user's terminal has one, with the installed zte-export first on
# PATH and ZTE_COMPLETION naming the installed completion script. Fails naming the line typed
# and what it completed to.
set -u
source /usr/share/bash-completion/bash_completion
source "$ZTE_COMPLETION"
device=$1
unset ZTE_DEVICE_FOLDER
failures=0

# complete LINE: the completions of the line's last word (after its final space).
complete_line()
{
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    # The words as bash makes them: a ":" (of COMP_WORDBREAKS) is a word of its own.
    local spaced word
    read -r -a spaced <<<"$COMP_LINE"
    COMP_WORDS=()
    for word in "${spaced[@]}"; do
        while [[ $word == *:* ]]; do
            [[ -n ${word%%:*} ]] && COMP_WORDS+=("${word%%:*}")
            COMP_WORDS+=(":")
            word=${word#*:}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zte_export
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

expect()
{
    local line=$1 wanted=$2 got
    got=$(complete_line "$line")
    if [[ $got != "$wanted" ]]; then
        echo "completing \"$line\": got \"$got\", wanted \"$wanted\"" >&2
        failures=$((failures + 1))
    fi
}

# Holds: every wanted word is among the completions (the list may grow).
expect_among()
{
    local line=$1 word got
    got=" $(complete_line "$line")"
    shift
    for word in "$@"; do
        if [[ $got != *" $word "* ]]; then
            echo "completing \"$line\": \"$word\" is not among \"$got\"" >&2
            failures=$((failures + 1))
        fi
    done
}

expect "zte-export " "midi wav "
expect "zte-export w" "wav "
expect "zte-export midi " "arrangement pattern "
expect "zte-export midi pat" "pattern "
expect "zte-export wav pattern " "all preset: "
expect_among "zte-export wav pattern 1 out.wav --" --device --song --tempo --kit --help --version
expect_among "zte-export --" --help --version
expect "zte-export midi --tempo " ""
expect "zte-export wav pattern 1 x.wav --kit p" "preset: "
# A song's kits and the prefix of the built-in ones; once the prefix is typed, their numbers
# (completing the word after the ":", as bash replaces it).
expect "zte-export wav pattern 1 x.wav --kit " "1 2 3 4 5 preset: "
expect "zte-export wav pattern 1 x.wav --kit preset:" "1 2 3 4 5 6 7 8 9 "
expect "zte-export wav pattern 1 x.wav --kit=preset:7" "7 "
expect "zte-export wav pattern preset:" ""
expect "zte-export wav pattern 1 x.wav --rate " "44100 48000 "
expect "zte-export wav pattern 1 x.wav --format " "16 24 float "
expect "zte-export wav pattern 1 x.wav --format f" "float "
# A flag takes no value: the word after it is the next argument.
expect "zte-export wav --stems " "arrangement pattern "
# The device's song names (zte-devicegen's), from the folder --device names, quoted for the shell.
expect "zte-export midi pattern 1 x.mid --device $device --song To" "Tones200 "
expect "zte-export midi pattern 1 x.mid --device=$device --song=Fo" "Foreign "
expect_among "zte-export midi pattern 1 x.mid --device $device --song " '\<test-1\>' '\<cloneP\>' Foreign Tones200
# and from ZTE_DEVICE_FOLDER when no --device is given.
ZTE_DEVICE_FOLDER=$device expect "zte-export midi pattern 1 x.mid --song To" "Tones200 "
# Completing a song without a device to read completes nothing, and says nothing.
expect "zte-export midi pattern 1 x.mid --device /nowhere --song " ""
exit $((failures > 0))
