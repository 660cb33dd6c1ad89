#!/usr/bin/env bash
# Fails, naming FILE:LINE, when the core or the runner calls a transcendental
# function of the C library (std::sin, sinf, ::exp, ...) instead of its own in
# platform/fmath.h: the library's last bit differs between platforms, and a
# replay must print the same on all of them.
#   scripts/check-maths.sh [DIR]    DIR: the tree to check, the repository by default
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
folders="platform engine sounddesign vehicle engineaudio ads selection racecontrols carsound scenes runner app"
names='sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma'
# A call: the name (or its float and long double form) after nothing that
# makes it a member or another namespace's, with an argument; comments aside.
status=0
for folder in $folders; do
    [ -d "$folder" ] || continue
    while IFS= read -r file; do
        [ "$file" = platform/fmath.h ] && continue
        perl -ne '
            s{//.*}{};
            if (/(?<![\w.>:])((?:std::|::)?(?:'"$names"')[fl]?)\s*\(\s*[^)\s]/) {
                print STDERR "$ARGV:$.: $1: use fmath:: instead of the C library'"'"'s\n";
                $bad = 1;
            }
            END { exit($bad ? 1 : 0) }' "$file" || status=1
    done < <(find "$folder" \( -name '*.cpp' -o -name '*.h' \) | sort)
done
exit $status
