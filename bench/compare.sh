# Sourced by the benchmark scripts: times two commands side by side with
# hyperfine and prints the median of each and the ratio of the first to the
# second, both in wall-clock time and in CPU time (user + system, which
# other load on the machine disturbs less).
# The runs are interleaved: ten rounds, each running both commands a tenth
# of the runs, so that a change in the machine's load falls on both alike.
#   compare LABEL RUNS NAME1 COMMAND1 NAME2 COMMAND2
compare() {
    timings=$(mktemp -d)
    per=$(( ($2 + 9) / 10 ))
    for round in 0 1 2 3 4 5 6 7 8 9; do
        hyperfine -N --warmup 1 --runs "$per" --export-json "$timings/$round.json" "$4" "$6" >/dev/null 2>&1
    done
    python3 - "$1" "$3" "$5" "$timings"/*.json <<'PY'
import json, statistics, sys
label, name1, name2 = sys.argv[1:4]
wall, cpu = [[], []], [[], []]
for path in sys.argv[4:]:
    for k, r in enumerate(json.load(open(path))["results"]):
        wall[k] += r["times"]
        cpu[k].append(r["user"] + r["system"])   # the round's mean
w1, w2 = (statistics.median(t) * 1e3 for t in wall)
c1, c2 = (statistics.median(t) * 1e3 for t in cpu)
print(f"{label:<28} {name1} {w1:8.3f} ms   {name2} {w2:8.3f} ms   ratio {w1 / w2:.2f}"
      f"   (cpu {c1:.3f} / {c2:.3f} ms, {c1 / c2:.2f})")
PY
    rm -rf "$timings"
}
