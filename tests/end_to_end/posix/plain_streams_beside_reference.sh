#!/bin/sh
# Runs one program on plain streams (no terminal: a session of its own,
# standard input and output files) for each input of a table, here and in a
# reference build, and compares the bytes written and the exit codes.
# Usage: plain_streams_beside_reference.sh PROGRAM REFERENCE_BUILD THIS_PROGRAM
#          THIS_FROZEN_CLOCK [EMULATOR...]
# matrows runs with its wall clock frozen at a few instants, through each
# build's own frozen clock library.
set -eu
program=$1 reference_build=$2 this_program=$3 this_clock=$4
shift 4
reference_program=$reference_build/$program/$program
reference_clock=$reference_build/tests/frozen_clock.so
for file in "$reference_program" "$reference_clock"; do
  [ -e "$file" ] || { echo "no $file in the reference build"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: the input text, the frozen instant; prints the exit code.
run() {
  clock=$1 instant=$2 input=$3
  shift 3
  printf '%s' "$input" >"$work/input"
  code=0
  setsid -w env -i TZ=UTC LC_ALL=C FROZEN_CLOCK="$instant" LD_PRELOAD="$clock" "$@" \
    <"$work/input" >"$work/output" 2>"$work/error" || code=$?
  echo "$code"
}

passed=0 failed=0
check() {
  name=$1 instant=$2 input=$3
  shift 3
  reference_code=$(run "$reference_clock" "$instant" "$input" "$reference_program")
  mv "$work/output" "$work/reference"
  code=$(run "$this_clock" "$instant" "$input" "$@" "$this_program")
  if [ "$code" = "$reference_code" ] && cmp -s "$work/output" "$work/reference"; then
    passed=$((passed + 1))
    echo "same: $program, $name (exit code $code)"
  else
    failed=$((failed + 1))
    echo "DIFFERENT: $program, $name: exit code $code, the reference's $reference_code"
    od -c "$work/reference" >"$work/reference.od"
    od -c "$work/output" | diff "$work/reference.od" - || true
    cat "$work/error"
  fi
}

case $program in
  loopsum)
    check "its lines" "" "k" "$@"
    ;;
  matrows)
    for instant in 1767225600.000 1767225600.577 1767268799.990 1784937600.250; do
      check "clock at $instant" "$instant" "k" "$@"
    done
    ;;
  piecewise)
    # The rows of its table of inputs, and the number syntax's.
    for line in 0 1 2 3 0.5 -1 1.5 "7 and further words" 0.999999 1.000001 -1000000 1E30 \
      1E-39 abc 1E39 "  2" 1. .5 -.5 . + 2e-1 '1E$A' 1E 1E5000 1,5 12abc \
      9999999999999999999999999999999999999999999999999999999999999999999999; do
      check "x = $line" "" "$line
k" "$@"
    done
    ;;
  *)
    echo "no table for $program"
    exit 1
    ;;
esac
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
