#!/bin/sh
# Usage: check_reference.sh INCLUDE-DIRECTORY REFERENCE
# Passes when REFERENCE documents every public name of the headers in
# INCLUDE-DIRECTORY/console/: each function and type under a heading
# "### Name" (a member as "### Class::Name") in the section of its header,
# "## <console/NAME.h>", and each constant named in backquotes somewhere.
# Fails naming each one that is missing, and each heading in a header's
# section that names nothing that header declares ("### Constants", the
# section's table of constants, apart).
here=$(dirname "$0")
names=$(awk -f "$here/public_names.awk" "$1"/console/*.h) || exit 1
if [ -z "$names" ]; then
  echo "no public names found in $1/console/"
  exit 1
fi
report=$(printf '%s\n' "$names" | awk -F '\t' -v reference="$2" '
  FNR == NR {
    kind[$3 "\t" $2] = $1
    next
  }
  /^## / {
    header = ""
    if ($0 ~ /^## <console\/[^>]*>$/) header = substr($0, 5, length($0) - 5)
  }
  /^### / && header != "" {
    heading[header "\t" substr($0, 5)] = FNR
  }
  {
    text = text "\n" $0
  }
  END {
    status = 0
    for (key in kind) {
      split(key, field, "\t")
      if (kind[key] == "constant") {
        if (index(text, "`" field[2] "`") == 0) {
          printf "%s: constant %s is not named as `%s` in %s\n", field[1], field[2], field[2], reference
          status = 1
        }
      } else if (!(key in heading)) {
        printf "%s: %s %s has no heading \"### %s\" under \"## <%s>\" in %s\n", field[1], kind[key],
          field[2], field[2], field[1], reference
        status = 1
      }
    }
    for (key in heading) {
      split(key, field, "\t")
      if (!(key in kind) && field[2] != "Constants") {
        printf "%s:%d: \"### %s\" names nothing <%s> declares\n", reference, heading[key], field[2],
          field[1]
        status = 1
      }
    }
    exit status
  }
' - "$2")
status=$?
# In a steady order, whatever order awk keeps its arrays in.
[ -z "$report" ] || printf '%s\n' "$report" | sort
exit $status
