#!/bin/bash
# The programs given link neither Qt Gui nor Qt Widgets: what they test (the
# platform's core, the settings, the log) runs without them.
set -u
status=0
for program in "$@"; do
    if [ ! -x "$program" ]; then
        echo "$program: no such program" >&2
        status=1
        continue
    fi
    if ! libraries=$(ldd "$program"); then
        echo "$program: ldd fails" >&2
        status=1
        continue
    fi
    if wrong=$(grep -E 'libQt6(Gui|Widgets)\.so' <<<"$libraries"); then
        echo "$program links what only the windows need:" >&2
        echo "$wrong" >&2
        status=1
    fi
done
[ "$status" = 0 ] && echo "$# programs, none links Qt Gui or Qt Widgets"
exit "$status"
