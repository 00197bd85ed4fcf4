#!/usr/bin/env bash
# Runs one fuzz campaign:  tools/fuzz.sh TARGET SECONDS [more libFuzzer options]
# TARGET names a fuzz target (track_tag, imaging, ...: the folders of tests/fuzz/corpus/). It is
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ (or
# $QUILLORY_FUZZ_BUILD_DIR). The campaign starts from the seed corpus tests/fuzz/corpus/TARGET,
# keeps the inputs it finds in BUILD/corpus-TARGET (so a later campaign goes on from there) and
# writes each input that crashes, trips a sanitizer or runs too long to BUILD/findings-TARGET/.
# Once a finding is mended, copy it into tests/fuzz/crashers/TARGET/: the ordinary suite
# replays it. At the end one summary line: executions, executions a second, coverage, findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
seeds="$root/tests/fuzz/corpus/$target"
if [ ! -d "$seeds" ]; then
  echo "$0: no fuzz target '$target' (targets: $(ls "$root/tests/fuzz/corpus" | tr '\n' ' '))" >&2
  exit 2
fi
build=${QUILLORY_FUZZ_BUILD_DIR:-$root/build-fuzz}
"$root/tools/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLORY_FUZZ=ON >/dev/null
if ! cmake --build "$build" --target "fuzz_$target" >"$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log" >&2
  exit 1
fi

work="$build/corpus-$target"
findings="$build/findings-$target"
mkdir -p "$work" "$findings"
options=(-max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 -timeout=10
         -artifact_prefix="$findings/")
[ -f "$root/tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")
log="$build/fuzz-$target.log"
status=0
started=$(date +%s)
"$build/tests/fuzz_$target" "${options[@]}" "$@" "$work" "$seeds" 2>&1 | tee "$log" | grep -E \
  '^#[0-9]+ +(INITED|DONE)|^==[0-9]+==|^SUMMARY|^artifact_prefix|Test unit written' || true
status=${PIPESTATUS[0]}
elapsed=$(($(date +%s) - started))

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
found=$(find "$findings" -type f | wc -l)
echo "$target: ${executions:-?} executions in ${elapsed} s, ${rate:-?} a second, ${coverage:-cov: ?}," \
  "corpus $(ls "$work" | wc -l) inputs, findings $found (in $findings)"
exit "$status"
