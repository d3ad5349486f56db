#!/bin/bash
# oppsett-ini's bash completion, sourced into a bash of its own: commands,
# options, and the sections and keys of the file --file names (a throwaway one).
#   check_completion.sh <completion script> <oppsett-ini>
set -u
script=$1 tool=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '; kommentar\r\n[STANDARD]\r\nFirma_Navn=x\r\nFirma_Telefon=1\r\nLogToFile=1\r\n[Min seksjon]\r\nk.1=a=b\r\n' >"$dir/T.INI"
source "$script"
status=0
# expect "<wanted, | after each>" words...
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _oppsett_ini
    local got
    got=$(printf '%s|' "${COMPREPLY[@]}")
    [[ ${#COMPREPLY[@]} == 0 ]] && got=
    if [[ "$got" != "$wanted" ]]; then
        echo "FEIL: oppsett-ini $*: '$got', not '$wanted'" >&2
        status=1
    fi
}
expect "remove-section|" re
expect "get|" ge
expect "--dry-run|" apply --dr
expect "STANDARD|Min seksjon|" --file "$dir/T.INI" get ""
expect "STANDARD|" --file "$dir/T.INI" list st
expect "Firma_Navn|Firma_Telefon|" --file "$dir/T.INI" get standard fi
expect "Firma_Navn|Firma_Telefon|" --file="$dir/T.INI" --bool get STANDARD Fi
expect "k.1|" --file "$dir/T.INI" set "Min seksjon" ""
expect "" --file "$dir/T.INI" get STANDARD Firma_Navn ""
expect "" --file "$dir/mangler.ini" get ""
[[ $status == 0 ]] && echo "completion checked"
exit $status
