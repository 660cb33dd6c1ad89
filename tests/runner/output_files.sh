#!/usr/bin/env bash
# Every output file of the real program under every way of failing: a path
# that cannot be written, a directory, the script itself, another output, a
# full device, a full file system (a small tmpfs, as root), SIGTERM and SIGINT
# mid-run. Each case must end with its status and one line on standard error,
# leave no partial file under the target's name and no temporary file beside
# it, and leave the input as it was; a run stopped by a signal leaves finished
# outputs: a WAV whose header gives its real length, a PNG that is whole, a
# recording or a monkey log whose last line says so and which replays to the
# frame where it stopped, from another folder. Then the read errors, as refusals.
#   output_files.sh PROGRAM WORK
set -uo pipefail
revduel=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The system's temporary folder of these runs: the monkey's own folder of clips must not stay in it.
mkdir -p tmp
export TMPDIR=$work/tmp

failures=0
fail() {
    echo "FAIL [$case]: $*" >&2
    failures=$((failures + 1))
}

printf 'load boot\nframes 30\nsay done\n' >short.rds
# The race, for longer than any test waits.
{
    printf 'load race\n'
    for _ in $(seq 100); do echo "frames 10000000"; done
} >long.rds
printf '40 quit\n' >short.events
printf '10000000 quit\n' >long.events
mkdir -p a-directory

# A small file system to fill, where this may mount one.
small=""
if [ "$(id -u)" = 0 ] && mkdir -p small && mount -t tmpfs -o size=512k tmpfs small 2>/dev/null; then
    small=$work/small
    trap 'umount "$small" 2>/dev/null' EXIT
fi

# run KIND TARGET LENGTH [EXTRA...]: the program writing TARGET as KIND's
# output; LENGTH short runs to its end, long until it is stopped.
command_for() {
    local kind=$1 target=$2 length=$3
    shift 3
    case $kind in
        wav) echo "$revduel --headless --script $length.rds --wav $target $*" ;;
        screenshot) echo "$revduel --headless --script $length.rds --screenshot $target $*" ;;
        log) echo "$revduel --headless --monkey 3 --minutes $([ "$length" = short ] && echo 0.05 || echo 1440) --monkey-log $target $*" ;;
        record) echo "$revduel --size 320x180 --events $length.events --record $target $*" ;;
    esac
}

# The temporary files a run leaves beside its target: none may stay.
leftovers() { find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").*" 2>/dev/null | grep -q .; }

# A whole WAV: its header's RIFF and data sizes agree with the file's size.
wav_whole() {
    local size riff data
    size=$(stat -c %s "$1")
    riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
    [ "$size" -gt 44 ] && [ $((riff + 8)) = "$size" ] && [ $((data + 44)) = "$size" ]
}

# A whole PNG: its signature first, its IEND chunk last.
png_whole() {
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] &&
        [ "$(tail -c 8 "$1" | head -c 4)" = IEND ]
}

# Waits until the run has produced something: its temporary file is there
# and, unless BYTES is negative, has grown past BYTES.
wait_for_progress() {
    local target=$1 bytes=$2 pid=$3 size=() t
    [ "$bytes" -ge 0 ] && size=(-size +"$bytes"c)
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || return 1
        t=$(find "$(dirname "$target")" -maxdepth 1 -name ".$(basename "$target").*.tmp" "${size[@]}" | head -1)
        [ -n "$t" ] && return 0
        sleep 0.1
    done
    return 1
}

refused() {  # STATUS PATTERN COMMAND...: the run's status and its one line
    local status=$1 pattern=$2
    shift 2
    # No case may hang: a run that does is ended, and fails.
    timeout -s KILL 120 "$@" >out.txt 2>err.txt
    local rc=$?
    [ "$rc" = "$status" ] || fail "exit $rc, wanted $status: $(cat err.txt)"
    [ "$(wc -l <err.txt)" = 1 ] || fail "wanted one line on standard error, got: $(cat err.txt)"
    grep -q -- "$pattern" err.txt || fail "wanted '$pattern', got: $(cat err.txt)"
}

checksum() { md5sum "$1" | cut -d' ' -f1; }
script_sum=$(checksum short.rds)
events_sum=$(checksum short.events)

for kind in wav screenshot log record; do
    for failure in unwritable directory input other-output dev-full small-disk SIGTERM SIGINT; do
        case="$kind x $failure"
        failed_before=$failures
        target=$work/$kind-out
        rm -rf "$target" "$target.clips"
        case $failure in
            unwritable)
                target=$work/no/such/folder/out
                mkdir -p "$work/no/such"
                refused 2 "^revduel: --.* $target: cannot create: No such file or directory$" $(command_for $kind "$target" short)
                [ ! -e "$work/no/such/folder" ] || fail "a folder was made"
                ;;
            directory)
                refused 2 "^revduel: --.* $work/a-directory: is a directory$" $(command_for $kind "$work/a-directory" short)
                [ -z "$(ls -A a-directory)" ] || fail "something was written in the directory"
                ;;
            input)
                case $kind in
                    record) input=short.events ;;
                    log) echo "skip [$case]: the monkey reads no file"; continue ;;
                    *) input=short.rds ;;
                esac
                refused 2 "^revduel: --.* $input: is the same file as --" $(command_for $kind "$input" short)
                [ "$(checksum short.rds)" = "$script_sum" ] && [ "$(checksum short.events)" = "$events_sum" ] ||
                    fail "the input was changed"
                leftovers "$work/$input" && fail "a temporary file was left beside the input"
                ;;
            other-output)
                case $kind in
                    record) echo "skip [$case]: a window writes no other output"; continue ;;
                    log) other=(--wav "$work/./$kind-out") ;;
                    *) other=(--monkey-log "$work/./$kind-out") ;;
                esac
                [ $kind = log ] || other=(--script short.rds "$( [ $kind = wav ] && echo --screenshot || echo --wav)" "$work/./$kind-out")
                refused 2 "is the same file as --" $(command_for $kind "$target" short) "${other[@]}"
                [ ! -e "$target" ] || fail "a file was left under the target's name"
                ;;
            dev-full)
                refused 1 "^revduel: --.* /dev/full: write failed: No space left on device$" $(command_for $kind /dev/full short)
                ;;
            small-disk)
                if [ -z "$small" ]; then
                    echo "skip [$case]: needs root and a tmpfs mount"
                    continue
                fi
                rm -rf "${small:?}"/* "$small"/.[!.]*
                cat /dev/zero >"$small/filler" 2>/dev/null
                target=$small/out
                refused 1 ": No space left on device$" $(command_for $kind "$target" short)
                rm -f "$small/filler"
                [ -z "$(ls -A "$small")" ] || fail "left in the full file system: $(ls -A "$small")"
                ;;
            SIGTERM | SIGINT)
                # Started in the background and stopped once it has written something.
                $(command_for $kind "$target" long) >out.txt 2>err.txt &
                pid=$!
                # A screenshot's file stays empty until the end: its run has begun once it is there.
                progress=$([ $kind = screenshot ] && echo -1 || echo 4000)
                if ! wait_for_progress "$target" "$progress" $pid; then
                    fail "the run made no progress: $(cat err.txt)"
                    kill -KILL $pid 2>/dev/null
                    wait $pid
                    continue
                fi
                [ $kind = screenshot ] && sleep 0.5
                kill -s "${failure#SIG}" $pid
                wait $pid
                rc=$?
                wanted=$((128 + $(kill -l "${failure#SIG}")))
                [ "$rc" = "$wanted" ] || fail "exit $rc, wanted $wanted: $(cat err.txt)"
                [ "$(cat err.txt)" = interrupted ] || fail "wanted 'interrupted' alone on standard error: $(cat err.txt)"
                [ -f "$target" ] || { fail "no finished file"; continue; }
                case $kind in
                    wav) wav_whole "$target" || fail "the WAV header does not give its length" ;;
                    screenshot) png_whole "$target" || fail "not a whole PNG" ;;
                    log | record)
                        [ "$(tail -n 1 "$target")" = "# interrupted by $failure" ] ||
                            fail "last line: $(tail -n 1 "$target")"
                        # From another folder, with the log's clips moved along.
                        mkdir -p moved elsewhere
                        mv "$target" moved/
                        [ $kind = log ] && mv "$target.clips" moved/
                        printf 'print time\n' >>"moved/$(basename "$target")"
                        (cd elsewhere && "$revduel" --headless --script "../moved/$(basename "$target")") >replay.txt 2>replay-err.txt ||
                            fail "the replay failed: $(cat replay-err.txt)"
                        if [ $kind = record ]; then
                            frames=$(grep -c '^frame ' "moved/$(basename "$target")")
                            grep -q " frame=$frames\$" replay.txt || fail "the replay ran to $(tail -n 1 replay.txt), not $frames frames"
                        else
                            # It replays the run exactly: what the run printed, bar the monkey's own lines.
                            { grep -v '^monkey ' out.txt || true; } | diff - <(head -n -1 replay.txt) >replay-diff.txt ||
                                fail "the replay printed something else: $(head -5 replay-diff.txt)"
                        fi
                        rm -rf moved elsewhere
                        ;;
                esac
                ;;
        esac
        leftovers "$target" && fail "a temporary file was left beside the target"
        [ -z "$(ls -A tmp)" ] || fail "left in the temporary folder: $(ls -A tmp)"
        [ $failures = "$failed_before" ] && echo "ok [$case]"
    done
done

# Reading: what cannot be read is refused in one line with status 2, without waiting.
mkfifo fifo.wav
case="reading"
refused 2 "^revduel: --script /proc/self/mem: read failed: Input/output error$" "$revduel" --headless --script /proc/self/mem
refused 2 "^revduel: --script -: standard input cannot be read: it is a directory$" sh -c "exec \"$revduel\" --headless --script - </"
refused 2 "^revduel: --script -: standard input cannot be read: Bad file descriptor$" sh -c "exec \"$revduel\" --headless --script - <&-"
printf 'clip music/1 fifo.wav\n' >fifo.rds
refused 2 "^$work/fifo.rds:1: fifo.wav: not a regular file$" timeout 20 "$revduel" --headless --script "$work/fifo.rds"
echo "ok [reading]"

[ $failures = 0 ] || {
    echo "$failures case(s) failed" >&2
    exit 1
}
