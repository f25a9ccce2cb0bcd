# bash completion for zte-export                                   -*- shell-script -*-
#
# The verbs and the options come from the program's own --help, so an option the
# program gains completes without a change here: an option line of the usage reads
# "  --NAME VALUE  description" (VALUE in capitals when the option takes one).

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

_zte_export()
{
    local cur prev words cword
    _init_completion -s -n : || return

    local usage
    usage=$("${words[0]}" --help 2>/dev/null) || usage=""
    # Every "--name" that starts an option line, and those among them that take a value.
    local options=() valued=() line
    while IFS= read -r line; do
        if [[ $line =~ ^\ +(--[a-z][a-z0-9-]*)(\ +([A-Z][A-Za-z0-9:|]*))? ]]; then
            options+=("${BASH_REMATCH[1]}")
            [[ -n ${BASH_REMATCH[3]} ]] && valued+=("${BASH_REMATCH[1]}")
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
        --kit)
            COMPREPLY=($(compgen -W "preset:" -- "$cur"))
            [[ ${COMPREPLY-} == preset: ]] && compopt -o nospace 2>/dev/null
            return
            ;;
        --*)
            # A value nothing here knows how to complete.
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
            COMPREPLY=($(compgen -W "all preset:" -- "$cur"))
            [[ ${COMPREPLY-} == preset: ]] && compopt -o nospace 2>/dev/null
            ;;
        3) _filedir ;;
    esac
} &&
    complete -F _zte_export zte-export

# ex: filetype=sh
