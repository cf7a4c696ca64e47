# bash completion for flickwright-build
_flickwright_build() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $prev in
    -o | --output | --save-project | --save-concat | --sound)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
        return
        ;;
    -c | --compressor)
        mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" --list-compressors 2>/dev/null |
            cut -d ' ' -f 1)" -- "$cur")
        return
        ;;
    -f | --format)
        mapfile -t COMPREPLY < <(compgen -W "avi mp4 mov mkv webm gif apng webp" -- "$cur")
        return
        ;;
    --sort)
        mapfile -t COMPREPLY < <(compgen -W "natural name none" -- "$cur")
        return
        ;;
    -r | --fps | -d | --duration | --durations | --quality | --keyframes | --data-rate | --loop | -j | --jobs | --sound-offset)
        return
        ;;
    --size)
        mapfile -t COMPREPLY < <(compgen -W "3840x2160 1920x1080 1280x720 640x480" -- "$cur")
        return
        ;;
    --width | --height)
        return
        ;;
    --fit)
        mapfile -t COMPREPLY < <(compgen -W "contain cover stretch" -- "$cur")
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-o --output -f --format -r --fps -d --duration
            --durations -c --compressor --quality --keyframes --data-rate --loop --constant-rate
            --save-project --save-concat --build -j --jobs --list-compressors -q --quiet
            --sort --recursive --reverse --bounce --split --sound --sound-offset --hold-to-sound
            -h --help --version --size --width --height --fit" -- "$cur")
        return
    fi
    # Frames, file lists and folders: any image kind is read by content, so every file is offered.
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
}
complete -F _flickwright_build flickwright-build
