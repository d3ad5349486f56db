# Bash completion of oppsett-ini: its commands and options, and the sections
# and keys of the settings file it would use (the one --file names, if given).

_oppsett_ini()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local tool=${COMP_WORDS[0]}
    COMPREPLY=()
    case $prev in
        --file)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --default|--wait) return ;;
    esac

    # The command, its arguments so far, and the file.
    local i w cmd= file=() args=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        case $w in
            --file) file=(--file "${COMP_WORDS[i+1]}"); ((i++)) ;;
            --file=*) file=(--file "${w#--file=}") ;;
            --default|--wait) ((i++)) ;;
            -?*) ;;
            *) if [[ -z $cmd ]]; then cmd=$w; else args+=("$w"); fi ;;
        esac
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--file --default --bool --int --raw --json --dry-run --wait --log --help" -- "$cur"))
        return
    fi
    if [[ -z $cmd ]]; then
        COMPREPLY=($(compgen -W "get set unset remove-section list sections path apply" -- "$cur"))
        return
    fi

    local IFS=$'\n' line names=()
    case $cmd:${#args[@]} in
        get:0|set:0|unset:0|list:0|remove-section:0)
            names=($("$tool" "${file[@]}" sections 2>/dev/null))
            ;;
        get:1|set:1|unset:1)
            # "SECTION.KEY=VALUE", the section as the file spells it.
            while read -r line; do
                line=${line:${#args[0]}+1}
                names+=("${line%%=*}")
            done < <("$tool" "${file[@]}" list "${args[0]}" 2>/dev/null)
            ;;
        apply:0)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        *) return ;;
    esac
    local name
    for name in "${names[@]}"; do
        [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$name")
    done
}
complete -F _oppsett_ini oppsett-ini
