#!/usr/bin/env bash
# Fails, naming FILE:LINE, when an #include crosses an arrow of
# docs/architecture.md. The build enforces the same arrows through per-layer
# include paths; this check says which line is wrong without a build, and also
# covers the device libraries and includes written without their folder.
#   scripts/check-arrows.sh [DIR]    DIR: the tree to check, the repository by default
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

core="platform engine sounddesign vehicle engineaudio ads selection racecontrols carsound scenes"
# What each folder may include (besides the standard library), itself included.
allowed() {
    case $1 in
        platform) echo "platform" ;;
        engine) echo "platform engine" ;;
        sounddesign | vehicle | ads) echo "platform engine $1" ;;
        engineaudio) echo "platform engine sounddesign engineaudio" ;;
        selection | racecontrols | carsound) echo "platform $1" ;;
        scenes) echo "$core" ;;
        fileio) echo "fileio" ;;  # below the runner and desktop/, beside the core
        runner) echo "$core fileio runner" ;;
        # The front end translates and draws: the engine and platform/ (the
        # components made for drawing among them), never a scene or a behaviour.
        render) echo "platform engine render" ;;  # no window, input or sound device
        desktop) echo "platform engine fileio runner render desktop" ;;  # never the program
        app) echo "$core fileio runner render desktop app" ;;
        web) echo "$core fileio runner render web" ;;  # the page's backend and program; never desktop/
        *) echo "*" ;;  # tests/, bench/: anything
    esac
}

status=0
report() {
    echo "$1: $2" >&2
    status=1
}

while IFS= read -r file; do
    folder=${file%%/*}
    may=$(allowed "$folder")
    while IFS=: read -r line text; do
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(SDL|sndfile|GLES|EGL|GL/|png)[^\>]*\> ]]; then
            case $folder in
                runner | desktop | web | tests | bench) ;;
                # The program loads the front end as a module; SDL's renaming of main is all it takes of SDL.
                app) [[ $text == *SDL_main.h* ]] ||
                    report "$file:$line" "app/ links no device library (the front end is a module): $text" ;;
                render) [[ ${BASH_REMATCH[1]} == GLES ]] ||
                    report "$file:$line" "render/ draws through GL only, never ${BASH_REMATCH[1]}: $text" ;;
                *) report "$file:$line" "device library ${BASH_REMATCH[1]} outside app/, runner/, render/, desktop/ and web/: $text" ;;
            esac
            continue
        fi
        [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
        target=${BASH_REMATCH[1]}
        if [[ $target != */* || $target == ../* || $target == ./* ]]; then
            report "$file:$line" "include \"$target\" by its folder from the repository root, e.g. \"$folder/...\""
            continue
        fi
        [ "$may" = "*" ] && continue
        to=${target%%/*}
        [[ " $may " == *" $to "* ]] || report "$file:$line" "$folder/ may not include $to/ (it may include: $may)"
        # Of the front end, the program sees its module's entry and the scene observer it attaches.
        if [[ $folder == app && ($to == desktop || $to == render) &&
            $target != desktop/module.h && $target != render/observer.h ]]; then
            report "$file:$line" "app/ reaches the front end through desktop/module.h only: $text"
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(if [ -z "${1:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc'
else
    find . -path ./build -prune -o \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print | sed 's|^\./||'
fi | grep -v '^build/')

[ $status -eq 0 ] || echo "include arrows: see docs/architecture.md for what each folder may include" >&2
exit $status
