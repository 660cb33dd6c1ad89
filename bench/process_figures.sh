#!/usr/bin/env bash
# The figures a benchmark inside the process cannot give: the time from process
# start to the first race frame (headless), and the resident memory right after
# loading the race. Runs the program RUNS times and prints the median time and
# the memory of the last run.
#   bench/process_figures.sh [PROGRAM]        default build/release/app/revduel
#   CORES=0,1 bench/process_figures.sh        the same on two cores (taskset)
#   RUNS=21 bench/process_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/app/revduel}
runs=${RUNS:-11}
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
command -v stdbuf >/dev/null || { echo "process_figures: needs stdbuf (coreutils)" >&2; exit 1; }

times=()
for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    # The runner reads its script as it goes: the line after the first race
    # frame comes back while the process still holds the race.
    coproc GAME { exec "${pin[@]}" stdbuf -oL "$program" --headless --script -; }
    printf 'load race\nframes 1\nsay first race frame\n' >&"${GAME[1]}"
    read -r _ <&"${GAME[0]}"
    end=$(date +%s%N)
    status=$(grep -E '^(VmRSS|VmHWM)' "/proc/$GAME_PID/status" | tr -s ' \t' ' ' | tr '\n' ' ')
    exec {GAME[1]}>&-
    wait "$GAME_PID" || true
    times+=($(((end - start) / 1000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "cores: ${CORES:-all of $(nproc)}  runs: $runs"
echo "start to first race frame, headless: median $((median / 1000)).$(((median % 1000) / 100)) ms"
echo "after loading the race: $status"
