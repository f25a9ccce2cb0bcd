# bash completion for zte-export                                   -*- shell-script -*-
#
# The verbs, the options and their values come from the program's own --help, so an
# option the program gains completes without a change here: an option line of the usage
# reads "  --NAME VALUE  description": VALUE one space after the name where the option takes
# one, the description two spaces after the last. VALUE lists its choices between "|": words in small letters and digits stand for
# themselves ("44100|48000"), a range of numbers for each of them ("1-5"), a word in
# capitals for something no list holds ("FOLDER"), and a prefix before one ("preset:1-9",
# "preset:N") for the prefix's choices.

# Prints the device's song names, one a line: those of the folder --device names,
# else of $ZTE_DEVICE_FOLDER, else of the one mounted disk that holds QUORIX/ZT0.
# Each name is the 8 bytes after the 48-byte header of a song's SONGINF2.ZT0.
_zte_export_song_names()
{
    local root=$1 info name
    if [[ -z $root ]]; then
        root=${ZTE_DEVICE_FOLDER-}
    fi
    if [[ -z $root ]]; then
        local candidates=() mount
        for mount in /media/"${USER-}"/* /run/media/"${USER-}"/* /media/*; do
            [[ -d $mount/QUORIX/ZT0 ]] && candidates+=("$mount")
        done
        ((${#candidates[@]} == 1)) || return 0
        root=${candidates[0]}
    fi
    for info in "$root"/QUORIX/ZT0/SONG????.ZT0/SONGINF2.ZT0; do
        [[ -f $info ]] || continue
        name=$(LC_ALL=C head -c 56 -- "$info" 2>/dev/null | LC_ALL=C tail -c +49 | LC_ALL=C tr -d '\000')
        name=${name%"${name##*[![:space:]]}"}
        [[ -n $name ]] && printf '%s\n' "$name"
    done
}

# Prints the choices a VALUE of the usage lists for the word typed so far, one a line: "16|24"
# gives 16 and 24, "1-5" 1 to 5, and "preset:1-9" gives "preset:" until that is typed, then
# preset:1 to preset:9; nothing for a word in capitals ("FOLDER").
_zte_export_value_choices()
{
    local value=$1 typed=$2 choice prefix rest n
    local IFS='|'
    for choice in $value; do
        prefix=""
        rest=$choice
        if [[ $choice =~ ^([a-z][a-z0-9]*:)(.*)$ ]]; then
            prefix=${BASH_REMATCH[1]}
            rest=${BASH_REMATCH[2]}
            if [[ $typed != "$prefix"* ]]; then
                printf '%s\n' "$prefix"
                continue
            fi
        fi
        if [[ $rest =~ ^([0-9]+)-([0-9]+)$ ]]; then
            for ((n = BASH_REMATCH[1]; n <= BASH_REMATCH[2]; n++)); do
                printf '%s\n' "$prefix$n"
            done
        elif [[ $rest =~ ^[a-z0-9.]+$ ]]; then
            printf '%s\n' "$prefix$rest"
        fi
    done
}

_zte_export()
{
    local cur prev words cword
    _init_completion -s -n : || return

    local usage
    usage=$("${words[0]}" --help 2>/dev/null) || usage=""
    # Every "--name" that starts an option line, and those among them that take a value.
    local options=() valued=() line
    local -A values=()
    while IFS= read -r line; do
        if [[ $line =~ ^\ +(--[a-z][a-z0-9-]*)(\ ([A-Za-z0-9][^\ ]*))?(\ \ |$) ]]; then
            options+=("${BASH_REMATCH[1]}")
            if [[ -n ${BASH_REMATCH[3]} ]]; then
                valued+=("${BASH_REMATCH[1]}")
                values[${BASH_REMATCH[1]}]=${BASH_REMATCH[3]}
            fi
        fi
    done <<<"$usage"
    # The verbs: "Usage: zte-export midi|wav pattern ...".
    local verbs=""
    if [[ $usage =~ Usage:\ +[^\ ]+\ +([a-z|]+)\  ]]; then
        verbs=${BASH_REMATCH[1]//|/ }
    fi

    # The value of an option.
    local device="" i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --device ]] && device=${words[i + 1]-}
        [[ ${words[i]} == --device=* ]] && device=${words[i]#--device=}
    done
    local option=$prev
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        cur=${cur#*=}
    elif [[ " ${valued[*]} " != *" $prev "* ]]; then
        option=""
    fi
    case $option in
        --device)
            _filedir -d
            return
            ;;
        --song)
            local IFS=$'\n' name
            COMPREPLY=()
            while IFS= read -r name; do
                [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done < <(_zte_export_song_names "$device")
            return
            ;;
        --*)
            local choices
            choices=$(_zte_export_value_choices "${values[$option]-}" "$cur")
            COMPREPLY=($(compgen -W "$choices" -- "$cur"))
            # A prefix alone ("preset:") is followed by its number, not a space.
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
            # The part before a ":" stays as typed: bash counts it a word of its own.
            __ltrim_colon_completions "$cur"
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
        return
    fi

    # The words before this one that are neither options nor their values.
    local plain=0
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == --* ]]; then
            [[ ${words[i]} != *=* && " ${valued[*]} " == *" ${words[i]} "* ]] && ((i++))
            continue
        fi
        ((plain++))
    done
    case $plain in
        0) COMPREPLY=($(compgen -W "$verbs" -- "$cur")) ;;
        1) COMPREPLY=($(compgen -W "pattern arrangement" -- "$cur")) ;;
        2)
            # A built-in item's number is not listed.
            [[ $cur == *:* ]] && return
            COMPREPLY=($(compgen -W "all preset:" -- "$cur"))
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == preset: ]] && compopt -o nospace 2>/dev/null
            __ltrim_colon_completions "$cur"
            ;;
        3) _filedir ;;
    esac
} &&
    complete -F _zte_export zte-export

# ex: filetype=sh
