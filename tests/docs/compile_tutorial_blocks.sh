#!/bin/sh
# Usage: compile_tutorial_blocks.sh DOCUMENT COMPILE-COMMAND...
# Passes when every ```cpp block of DOCUMENT compiles on its own with
# COMPILE-COMMAND (given the block as a C++ file last), and there is at
# least one; fails naming the line each failing block starts on.
document=$1
shift
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# Each block into its own file, named by the line its fence is on.
awk -v scratch="$scratch" '
  /^```cpp[ \t]*$/ && file == "" {
    file = scratch "/" FNR ".cpp"
    printf "" > file
    next
  }
  /^```/ && file != "" {
    close(file)
    file = ""
    next
  }
  file != "" {
    print > file
  }
' "$document" || exit 1
blocks=$(cd "$scratch" && ls | sort -n)
if [ -z "$blocks" ]; then
  echo "$document has no \`\`\`cpp block"
  exit 1
fi
status=0
for block in $blocks; do
  if ! log=$("$@" "$scratch/$block" 2>&1); then
    printf '%s:%s: the block does not compile:\n%s\n' "$document" "${block%.cpp}" "$log"
    status=1
  fi
done
exit $status
