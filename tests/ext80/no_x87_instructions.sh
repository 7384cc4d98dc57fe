#!/bin/sh
# Fails if any of the given x86 binaries holds an x87 instruction, and names
# the functions that do. On x86 every mnemonic beginning with f is an x87
# one except fxsave, fxrstor and femms. The C library is shared, so what is
# disassembled is the program, the layer, and the parts of the C++ run-time
# and libgcc linked into it.
# Usage: no_x87_instructions.sh OBJDUMP BINARY...
set -eu
objdump="$1"
shift
status=0
for binary in "$@"; do
  listing="$("$objdump" -d --no-show-raw-insn "$binary")"
  # A listing without main's code would prove nothing.
  if ! printf '%s\n' "$listing" | grep -q '^[0-9a-f]* <main>:$'; then
    echo "$binary: no code of main disassembled"
    status=1
    continue
  fi
  found="$(printf '%s\n' "$listing" | awk '
    /^[0-9a-f]+ <.*>:$/ { function_name = $2; next }
    {
      split($0, fields, "\t")
      split(fields[2], words, " ")
      mnemonic = words[1]
      if (mnemonic ~ /^f/ && mnemonic !~ /^(fxsave|fxrstor|femms)/) count[function_name]++
    }
    END { for (name in count) print "  " count[name] " in " name }')"
  if [ -n "$found" ]; then
    echo "$binary: x87 instructions"
    printf '%s\n' "$found"
    status=1
  fi
done
exit "$status"
