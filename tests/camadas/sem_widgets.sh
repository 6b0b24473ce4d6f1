#!/bin/sh
# sem_widgets.sh (sem|com) <program> ...: each program after "sem" must not need Qt Widgets at
# run time, each after "com" must (a control that the check sees it). Prints every breach.
falhou=0
modo=
for arg in "$@"; do
    case "$arg" in
        sem|com) modo=$arg; continue ;;
    esac
    if readelf -d "$arg" | grep -q 'NEEDED.*libQt6Widgets'; then tem=com; else tem=sem; fi
    if [ "$tem" != "$modo" ]; then
        echo "$(basename "$arg"): deveria estar $modo Qt Widgets e está $tem"
        falhou=1
    else
        echo "$(basename "$arg"): $modo Qt Widgets, como deve"
    fi
done
exit $falhou
