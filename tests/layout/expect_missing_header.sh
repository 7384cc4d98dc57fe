#!/bin/sh
# Usage: expect_missing_header.sh HEADER COMPILE-COMMAND...
# Passes when the compile fails, and fails for want of HEADER; any other
# outcome, a build or another error, fails with the compiler's output.
header=$1
shift
if log=$("$@" 2>&1); then
  printf 'built, though it includes %s:\n%s\n' "$header" "$log"
  exit 1
fi
if ! printf '%s\n' "$log" | grep -Fq -e "$header: No such file or directory" -e "'$header' file not found"; then
  printf 'failed for another reason than %s:\n%s\n' "$header" "$log"
  exit 1
fi
