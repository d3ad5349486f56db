#!/bin/bash
# oppsett-ini's bash completion, sourced into a bash of its own: commands,
# options, and the sections and keys of the file --file names (a throwaway one).
#   check_completion.sh <completion script> <oppsett-ini>
set -u
script=$1 tool=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '; kommentar\r\n[STANDARD]\r\nFirma_Navn=x\r\nFirma_Telefon=1\r\nLogToFile=1\r\n[Min seksjon]\r\nk.1=a=b\r\n' >"$dir/T.INI"
# Versions kept of it and of a text file beside it, in a maker folder of its
# own: in the versions folder of the folder they lie in.
export APPDATA=$dir/app
real=$(realpath "$dir")
real=${real//%/%25}
versions=$APPDATA/Tovaldir/backup/oppsett/mapper/${real//\//%2F}
mkdir -p "$versions" && chmod 700 "$versions"
printf '[STANDARD]\r\n' >"$versions/T.INI.20261224T120000Z.dialog"
printf '[STANDARD]\r\nk=1\r\n' >"$versions/T.INI.20261225T120000Z.fetch"
printf 'Tekst' >"$versions/FIRMA.TXV.20261225T120000Z.dialog"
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
expect "remove-section|restore|" re
expect "get|" ge
expect "--dry-run|" apply --dr
expect "STANDARD|Min seksjon|" --file "$dir/T.INI" get ""
expect "STANDARD|" --file "$dir/T.INI" list st
expect "Firma_Navn|Firma_Telefon|" --file "$dir/T.INI" get standard fi
expect "Firma_Navn|Firma_Telefon|" --file="$dir/T.INI" --bool get STANDARD Fi
expect "k.1|" --file "$dir/T.INI" set "Min seksjon" ""
expect "" --file "$dir/T.INI" get STANDARD Firma_Navn ""
expect "" --file "$dir/mangler.ini" get ""
expect "history|" hi
expect "FIRMA.TXV|FIRMA.TXP|FIRMA.TXB|FIRMA.TXL|" --file "$dir/T.INI" history F
expect "T.INI.20261225T120000Z.fetch|T.INI.20261224T120000Z.dialog|FIRMA.TXV.20261225T120000Z.dialog|" --file "$dir/T.INI" show ""
expect "T.INI.20261225T120000Z.fetch|T.INI.20261224T120000Z.dialog|" --file "$dir/T.INI" restore --dry-run T.
expect "FIRMA.TXV.20261225T120000Z.dialog|" --file "$dir/T.INI" diff T.INI.20261224T120000Z.dialog fi
[[ $status == 0 ]] && echo "completion checked"
exit $status
