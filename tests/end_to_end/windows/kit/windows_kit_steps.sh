#!/bin/sh
# The Windows kit used as a teacher uses it: installed, the exercises (the
# newton example, the teacher's square) built against it outside this tree
# with the mingw-w64 tool chain, then each .exe looked at and run under wine.
# One step per call, the exercise its second word where a step has one; the
# build's tools and folders come in the environment
# (tests/end_to_end/windows/kit/CMakeLists.txt).
set -eu

prefix="$KIT_SCRATCH/prefix"

# Where each exercise's sources are, and where it is built.
source_of() {
  case "$1" in
    newton) echo "$KIT_SOURCE_DIR/examples/newton" ;;
    square) echo "$KIT_SOURCE_DIR/tests/end_to_end/kit/square" ;;
    *) fail "no such exercise: $1" ;;
  esac
}
build_of() {
  echo "$KIT_SCRATCH/$1"
}
exe_of() {
  echo "$KIT_SCRATCH/$1/$1.exe"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs a command with its output in a log, shown only if the command fails.
quietly() {
  log="$1"
  shift
  "$@" >"$log" 2>&1 || {
    cat "$log" >&2
    fail "$*"
  }
}

expect_same() {
  [ "$2" = "$3" ] || fail "$1: expected
$2
got
$3"
}

install_kit() {
  rm -rf "$prefix"
  mkdir -p "$KIT_SCRATCH"
  quietly "$KIT_SCRATCH/install.log" "$KIT_CMAKE" --install "$KIT_BINARY_DIR" \
    --prefix "$prefix" --component dev
}

# The tool chain file re-roots every package search under the mingw-w64 tree,
# CMAKE_PREFIX_PATH too, so the kit's package folder is named outright. The
# same configure line for each exercise, as a teacher would type it.
build_exercise() {
  build="$(build_of "$1")"
  rm -rf "$build" "$build-installed"
  quietly "$build.configure.log" "$KIT_CMAKE" -G "$KIT_GENERATOR" \
    -S "$(source_of "$1")" -B "$build" \
    --toolchain "$KIT_TOOLCHAIN_FILE" -DCMAKE_BUILD_TYPE=Release \
    -DConsoleExercises_DIR="$prefix/lib/cmake/ConsoleExercises"
  quietly "$build.build.log" "$KIT_CMAKE" --build "$build" -j2
  quietly "$build.install.log" "$KIT_CMAKE" --install "$build" --prefix "$build-installed"
  # newton has a manual page, square none; square_plain is no exercise, so
  # it is not installed.
  case "$1" in
    newton) installed="doc/newton.txt
newton.exe" ;;
    square) installed="square.exe" ;;
  esac
  expect_same "$1's installed files" "$installed" \
    "$(cd "$build-installed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
}

# Only Windows' own DLLs: the compiler's run-time is linked in.
check_imports() {
  exe="$(exe_of "$1")"
  imports="$("$KIT_OBJDUMP" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')"
  printf '%s\n' "$imports" | grep -qix 'kernel32.dll' || fail "no KERNEL32.dll among
$imports"
  printf '%s\n' "$imports" | while read -r dll; do
    case "$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')" in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | user32.dll | advapi32.dll | api-ms-win-*.dll) ;;
      *) fail "$1.exe imports $dll, which Windows does not have" ;;
    esac
  done
}

# An exercise's .exe ($1) under the build's wine, fed $2 (printf's escapes)
# on standard input; its standard output in $output, its exit code in
# $status. A start that wine ends with 1 before the exercise wrote a byte is
# made once more, and said.
run_exercise() {
  exe="$(exe_of "$1")"
  input="$2"
  shift 2
  # Steps run side by side: each writes a file of its own.
  written="$(mktemp "$KIT_SCRATCH/output.XXXXXX")"
  start_exercise "$@"
  if [ "$status" -eq 1 ] && [ ! -s "$written" ]; then
    echo "wine ended with 1 before $exe wrote anything; started again" >&2
    start_exercise "$@"
  fi
  # The marker keeps the command substitution from dropping the last line end.
  output="$(cat "$written"; echo "~")"
  output="${output%"~"}"
  rm -f "$written"
}

start_exercise() {
  status=0
  printf '%b' "$input" | "$KIT_WINE_LAUNCHER" "$exe" "$@" >"$written" || status=$?
}

expect_run() {
  expected_status="$1" expected_output="$2"
  expect_same "exit code" "$expected_status" "$status"
  expect_same "standard output" "$expected_output" "$output"
}

# The run-time error place of an exercise's read (source file $1): the line
# of the first CheckIo from the line of its ReadNumber on, in hexadecimal.
read_place() {
  line="$(awk '/ReadNumber\(\)/ { read = 1 } read && /CheckIo\(/ { print NR; exit }' "$1")"
  printf '0000:%04X' "$line"
}

newton_installed="$(build_of newton)-installed"
cr="$(printf '\r')"
case "$1" in
  install) install_kit ;;
  build) build_exercise "$2" ;;
  imports) check_imports "$2" ;;
  version)
    case "$2" in
      newton) version="newton 1.0.0" ;;
      square) version="square 2.0" ;;
      *) fail "no such exercise: $2" ;;
    esac
    run_exercise "$2" "" --version
    expect_run 0 "$version
"
    ;;
  help)
    run_exercise newton "" --help
    expect_same "exit code" 0 "$status"
    case "$output" in
      "Usage: newton [OPTION]
"*"      --version  output version information and exit
Any other argument is ignored.

Full documentation: doc\\newton.txt
") ;;
      *) fail "not newton's usage:
$output" ;;
    esac
    ;;
  # What was read is echoed as it came, its CR too, then the line ends.
  root-of-two)
    run_exercise newton '2\r\n'
    expect_run 0 "square root by Newton's method$cr
a = 2$cr$cr
x =  1.414$cr
steps = 6$cr
x*x =  2.000$cr
"
    ;;
  # square returns from main after its key: the run still ends with 0.
  square-of-three)
    run_exercise square '3\r\n'
    expect_run 0 "x = 3$cr$cr
x*x + 1 = 10.000$cr
"
    ;;
  malformed-number)
    case "$2" in
      newton) screen="square root by Newton's method$cr
a = abc$cr$cr
" source="$KIT_SOURCE_DIR/examples/newton/newton.cpp" ;;
      square) screen="x = abc$cr$cr
" source="$KIT_SOURCE_DIR/tests/end_to_end/kit/square/square.cpp" ;;
      *) fail "no such exercise: $2" ;;
    esac
    run_exercise "$2" 'abc\r\n'
    expect_run 106 "${screen}Runtime error 106 at $(read_place "$source").$cr
"
    ;;
  # The page's text as a Windows user opens it: each line ends in CR LF.
  manual-text)
    text="$newton_installed/doc/newton.txt"
    grep -q 'the square root of a real' "$text" || fail "$text is not newton's page"
    if grep -qv "$cr\$" "$text"; then
      fail "lines of $text without CR LF:
$(grep -nv "$cr\$" "$text")"
    fi
    ;;
  # What Explorer shows of newton.exe, read as it reads it; the description
  # is its page's summary, and without a LICENSE it claims no copyright.
  version-resource)
    newton="$(exe_of newton)"
    status=0
    output="$("$KIT_WINE_LAUNCHER" "$KIT_VERSION_READER" "$newton")" || status=$?
    if [ "$status" -eq 1 ] && [ -z "$output" ]; then
      echo "wine ended with 1 before the reader wrote anything; started again" >&2
      status=0
      output="$("$KIT_WINE_LAUNCHER" "$KIT_VERSION_READER" "$newton")" || status=$?
    fi
    expect_run 0 "FILEVERSION=1.0.0.0
PRODUCTVERSION=1.0.0.0
FILETYPE=1
FileDescription=the square root of a real by Newton's method
FileVersion=1.0.0
InternalName=newton
OriginalFilename=newton.exe
ProductName=newton
ProductVersion=1.0.0"
    ;;
  *) fail "no such step: $1" ;;
esac
