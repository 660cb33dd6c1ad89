#!/usr/bin/env bash
# The figures a benchmark inside the process cannot give: the time from process
# start to the first race frame (headless), the resident memory there, and the
# peak resident memory (VmHWM) through a whole race of SECONDS (default 60),
# read once the background clip synthesis has finished, so that the peak
# includes it. Runs the program RUNS times and prints the medians.
#   bench/process_figures.sh [PROGRAM]        default build/release/app/revduel
#   CORES=0,1 bench/process_figures.sh        the same on two cores (taskset)
#   RUNS=21 SECONDS_RACED=30 bench/process_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/app/revduel}
runs=${RUNS:-11}
raced=${SECONDS_RACED:-60}
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
command -v stdbuf >/dev/null || { echo "process_figures: needs stdbuf (coreutils)" >&2; exit 1; }

kb() { grep -E "^$1:" "/proc/$GAME_PID/status" | tr -s ' \t' ' ' | cut -d' ' -f2; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

times=() first_rss=() first_hwm=() peak=() settled=()
for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    # The runner reads its script as it goes: the line after the first race
    # frame comes back while the process still holds the race.
    coproc GAME { exec "${pin[@]}" stdbuf -oL "$program" --headless --script -; }
    printf 'load race\nframes 1\nsay first race frame\n' >&"${GAME[1]}"
    read -r _ <&"${GAME[0]}"
    end=$(date +%s%N)
    first_rss+=("$(kb VmRSS)") first_hwm+=("$(kb VmHWM)")
    # The rest of the race, the accelerator held; `finish clips` waits until every
    # clip put in the making is made, so the peak below is after synthesis.
    printf 'hold Up\nseconds %s\nfinish clips\nsay race over\n' "$raced" >&"${GAME[1]}"
    while read -r line <&"${GAME[0]}"; do [ "$line" = "race over" ] && break; done
    peak+=("$(kb VmHWM)") settled+=("$(kb VmRSS)")
    exec {GAME[1]}>&-
    wait "$GAME_PID" || true
    times+=($(((end - start) / 1000)))
done
t=$(median "${times[@]}")
echo "cores: ${CORES:-all of $(nproc)}  runs: $runs  (medians)"
echo "start to first race frame, headless: $((t / 1000)).$(((t % 1000) / 100)) ms"
echo "at the first race frame: VmRSS $(median "${first_rss[@]}") kB  VmHWM $(median "${first_hwm[@]}") kB"
echo "through a ${raced} s race, synthesis finished: peak VmHWM $(median "${peak[@]}") kB  (min $(printf '%s\n' "${peak[@]}" | sort -n | head -1), max $(printf '%s\n' "${peak[@]}" | sort -n | tail -1))  then VmRSS $(median "${settled[@]}") kB"
