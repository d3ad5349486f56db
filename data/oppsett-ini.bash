# Bash completion of oppsett-ini: its commands and options, the sections and
# keys of the settings file it would use (the one --file names, if given), and
# the IDs of the versions kept of it and of the text files beside it.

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
        COMPREPLY=($(compgen -W "get set unset remove-section list sections path apply history show diff restore" -- "$cur"))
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
        history:0)
            names=(FIRMA.TXV FIRMA.TXP FIRMA.TXB FIRMA.TXL oppsett.TXT)
            ;;
        show:0|diff:0|diff:1|restore:0)
            # The first column of history, below its heading: the settings
            # file's versions, and those of a text file whose name fits.
            local f which
            for f in "" FIRMA.TXV FIRMA.TXP FIRMA.TXB FIRMA.TXL oppsett.TXT; do
                which=()
                if [[ -n $f ]]; then
                    [[ ${f,,} == "${cur,,}"* || ${cur,,} == "${f,,}"* ]] || continue
                    which=("$f")
                fi
                while read -r line; do
                    names+=("${line%% *}")
                done < <("$tool" "${file[@]}" history "${which[@]}" 2>/dev/null | tail -n +2)
            done
            ;;
        *) return ;;
    esac
    local name
    for name in "${names[@]}"; do
        [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$name")
    done
}
complete -F _oppsett_ini oppsett-ini
