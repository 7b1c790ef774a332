# shellcheck shell=sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the benchmark scripts: times two commands side by side with
# hyperfine and prints their medians and the ratio of the first to the second.
#   compare LABEL RUNS NAME1 COMMAND1 NAME2 COMMAND2
# The RUNS are split into ROUNDS (default 5) that alternate the two commands,
# so that a slow spell of a busy machine falls on both; the medians are taken
# over all runs, and the spread of the rounds' own ratios shows the noise.
# The ratio of CPU time (user + system, the median of the rounds' means),
# which other load disturbs less than wall-clock time, follows.
# PREPARE, when set, is a command run before every timed run (not timed).
compare() {
    rounds=${ROUNDS:-5}
    per=$((($2 + rounds - 1) / rounds))
    work=$(mktemp -d)
    round=1
    while [ "$round" -le "$rounds" ]; do
        hyperfine -N --warmup 3 --runs "$per" ${PREPARE:+--prepare "$PREPARE"} \
            --export-json "$work/$round.json" "$4" "$6" >/dev/null 2>&1
        round=$((round + 1))
    done
    python3 - "$1" "$3" "$5" "$work"/*.json <<'PY'
import json, statistics, sys
label, name1, name2 = sys.argv[1:4]
times, cpu, ratios = [[], []], [[], []], []
for path in sys.argv[4:]:
    results = json.load(open(path))["results"]
    for i in (0, 1):
        times[i] += results[i]["times"]
        cpu[i].append(results[i]["user"] + results[i]["system"])
    ratios.append(results[0]["median"] / results[1]["median"])
first, second = (statistics.median(t) * 1e3 for t in times)
cpu1, cpu2 = (statistics.median(c) for c in cpu)
print(f"{label:<28} {name1} {first:8.3f} ms   {name2} {second:8.3f} ms   "
      f"ratio {first / second:.2f} (rounds {min(ratios):.2f} to {max(ratios):.2f}; "
      f"CPU time {cpu1 / cpu2:.2f})")
PY
    rm -rf "$work"
}
