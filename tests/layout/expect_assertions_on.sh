#!/bin/sh
# A build that runs the suite checks the layer's assertions too: none of its
# compile commands defines NDEBUG.
# Usage: expect_assertions_on.sh COMPILE_COMMANDS_JSON
set -eu
commands=$1
test -s "$commands"
if grep -n -- '-DNDEBUG' "$commands"; then
  echo "compiled without assertions (above)"
  exit 1
fi
