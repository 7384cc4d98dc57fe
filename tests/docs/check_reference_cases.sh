#!/bin/sh
# Usage: check_reference_cases.sh INCLUDE-DIRECTORY REFERENCE
# The reference check on copies of the headers and the reference, each
# changed by one case: what is added undocumented must be named in the
# check's failure, what is hidden must not, and the unchanged copy passes.
here=$(dirname "$0")
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
status=0

# case NAME HEADER-TEXT REFERENCE-TEXT FLAGGED NOT-FLAGGED: HEADER-TEXT
# appended to console.h, REFERENCE-TEXT to the reference; FLAGGED (if any)
# must be named by the failing check, NOT-FLAGGED (if any) must not be named.
case_of() {
  rm -rf "$scratch/include" && cp -R "$1" "$scratch/include" && cp "$2" "$scratch/reference.md"
  printf '%s\n' "$4" >>"$scratch/include/console/console.h"
  printf '%s\n' "$5" >>"$scratch/reference.md"
  report=$(sh "$here/check_reference.sh" "$scratch/include" "$scratch/reference.md")
  outcome=$?
  if [ -n "$6" ] && { [ $outcome -eq 0 ] || ! printf '%s\n' "$report" | grep -Fq -- "$6"; }; then
    printf '%s: %s not flagged:\n%s\n' "$3" "$6" "$report"
    status=1
  fi
  if [ -z "$6" ] && [ $outcome -ne 0 ]; then
    printf '%s: the check failed:\n%s\n' "$3" "$report"
    status=1
  fi
  if [ -n "$7" ] && printf '%s\n' "$report" | grep -Fq -- "$7"; then
    printf '%s: %s flagged, though hidden:\n%s\n' "$3" "$7" "$report"
    status=1
  fi
}

include=$1
reference=$2
case_of "$include" "$reference" "unchanged" "" "" "" ""
case_of "$include" "$reference" "a free function" \
  'namespace console { void UndocumentedProbe(int x); }' "" "UndocumentedProbe" ""
case_of "$include" "$reference" "a constexpr function with a body" \
  'namespace console { constexpr int UndocumentedInline(int x) { return x + 1; } }' "" \
  "UndocumentedInline" ""
case_of "$include" "$reference" "an operator" \
  'namespace console { struct Probe {}; inline bool operator<(Probe, Probe) { return false; } }' \
  '### Probe' "operator<" ""
case_of "$include" "$reference" "a public member, beside a private one" \
  'namespace console { class Holder { public: int Shown() const; private: int Hidden(); }; }' \
  '### Holder' "Holder::Shown" "Hidden"
case_of "$include" "$reference" "a type" \
  'namespace console { struct UndocumentedType { int field; }; }' "" "UndocumentedType" ""
case_of "$include" "$reference" "a constant" \
  'namespace console { inline constexpr int kUndocumentedProbe = 1; }' "" "kUndocumentedProbe" ""
case_of "$include" "$reference" "a function in a _detail namespace" \
  'namespace console { namespace probe_detail { inline int Helper() { return 0; } } }' "" "" \
  "Helper"
case_of "$include" "$reference" "a heading in the wrong header's section" \
  'namespace console { void MisplacedProbe(); }' '## <console/random.h>
### MisplacedProbe' "MisplacedProbe" ""
case_of "$include" "$reference" "a heading for a name no header has" \
  "" '## <console/console.h>
### RemovedProbe' "RemovedProbe" ""
exit $status
