# shellcheck shell=sh
# Sourced by the benchmark scripts: times two commands side by side with
# hyperfine and prints their medians and the ratio of the first to the second.
#   compare LABEL RUNS NAME1 COMMAND1 NAME2 COMMAND2
compare() {
    json=$(mktemp)
    hyperfine -N --warmup 3 --runs "$2" --export-json "$json" "$4" "$6" >/dev/null 2>&1
    python3 - "$json" "$1" "$3" "$5" <<'PY'
import json, sys
first, second = (x["median"] * 1e3 for x in json.load(open(sys.argv[1]))["results"])
label, name1, name2 = sys.argv[2:5]
print(f"{label:<28} {name1} {first:8.3f} ms   {name2} {second:8.3f} ms   ratio {first / second:.2f}")
PY
    rm -f "$json"
}
