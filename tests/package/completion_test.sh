#!/usr/bin/env bash
# Tab completion for veltrin, as bash-completion runs it:
#   completion_test.sh COMPLETION_FILE
# Exits 77 (skipped) without bash-completion.
set -uo pipefail

completion=${1:?usage: completion_test.sh COMPLETION_FILE}
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "skipped: $framework not found (apt-get install bash-completion)"
    exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion" || { echo "cannot source $completion"; exit 1; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Completes the last of the words, the way readline calls the function.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _veltrin veltrin "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

offers() {  # offers WORD: the last completion offered WORD
    local w
    for w in "${COMPREPLY[@]}"; do [ "$w" = "$1" ] && return 0; done
    return 1
}

complete_words veltrin stamp --d
for w in --date --datetime --digitized; do offers "$w" || fail "'veltrin stamp --d' does not offer $w: ${COMPREPLY[*]}"; done
offers --no-datetime && fail "'veltrin stamp --d' offers --no-datetime"

complete_words veltrin stamp --z
[ "${COMPREPLY[*]}" = "--zone" ] || fail "'veltrin stamp --z' offers: ${COMPREPLY[*]}"

complete_words veltrin stamp --no-b
[ "${COMPREPLY[*]}" = "--no-backup" ] || fail "'veltrin stamp --no-b' offers: ${COMPREPLY[*]}"

complete_words veltrin stamp --date ""
[ "${COMPREPLY[0]-}" = "$(date +%Y-%m-%d)" ] || fail "'--date' does not offer today first: ${COMPREPLY[*]}"

complete_words veltrin st
[ "${COMPREPLY[*]}" = "stamp" ] || fail "'veltrin st' offers: ${COMPREPLY[*]}"

complete_words veltrin --
offers --help && offers --version || fail "'veltrin --' offers: ${COMPREPLY[*]}"
offers --date && fail "the window's command line offers --date"

# Photos and folders, whatever the case of the extension, and nothing else.
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
touch "$here/a.jpg" "$here/B.JPEG" "$here/c.Jpeg" "$here/d.bmp" "$here/f.png" "$here/g.WebP" "$here/e.jpg.1"
mkdir "$here/sub"
cd "$here" || exit 1
for words in "veltrin stamp --no-backup" "veltrin" "veltrin stamp -- --help"; do
    # shellcheck disable=SC2086
    complete_words $words ""
    for w in a.jpg B.JPEG c.Jpeg f.png g.WebP sub; do offers "$w" || fail "'$words' does not offer $w: ${COMPREPLY[*]}"; done
    for w in d.bmp e.jpg.1; do offers "$w" && fail "'$words' offers $w"; done
done
complete_words veltrin ""
offers stamp || fail "'veltrin' does not offer stamp"
complete_words veltrin stamp -- --
[ ${#COMPREPLY[@]} -eq 0 ] || fail "after --, options are offered: ${COMPREPLY[*]}"

[ $failures -eq 0 ] && echo "completion: every case passed"
exit $((failures > 0))
