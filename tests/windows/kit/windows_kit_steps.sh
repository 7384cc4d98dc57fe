#!/bin/sh
# The Windows kit used as a teacher uses it: installed, newton built against
# it outside this tree with the mingw-w64 tool chain, then newton.exe looked
# at and run under wine. One step per call; the build's tools and folders come
# in the environment (tests/windows/kit/CMakeLists.txt).
set -eu

prefix="$KIT_SCRATCH/prefix"
newton_build="$KIT_SCRATCH/newton"
newton="$newton_build/newton.exe"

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

# The tool chain file re-roots every package search under the mingw-w64 tree,
# CMAKE_PREFIX_PATH too, so the kit's package folder is named outright.
build_newton() {
  rm -rf "$prefix" "$newton_build" "$newton_build-installed"
  mkdir -p "$KIT_SCRATCH"
  quietly "$KIT_SCRATCH/install.log" "$KIT_CMAKE" --install "$KIT_BINARY_DIR" \
    --prefix "$prefix" --component dev
  quietly "$newton_build.configure.log" "$KIT_CMAKE" -G "$KIT_GENERATOR" \
    -S "$KIT_SOURCE_DIR/examples/newton" -B "$newton_build" \
    --toolchain "$KIT_TOOLCHAIN_FILE" -DCMAKE_BUILD_TYPE=Release \
    -DConsoleExercises_DIR="$prefix/lib/cmake/ConsoleExercises"
  quietly "$newton_build.build.log" "$KIT_CMAKE" --build "$newton_build" -j2
  quietly "$newton_build.install.log" "$KIT_CMAKE" --install "$newton_build" \
    --prefix "$newton_build-installed"
  expect_same "newton's installed files" "doc/newton.txt
newton.exe" "$(cd "$newton_build-installed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
}

# Only Windows' own DLLs: the compiler's run-time is linked in.
check_imports() {
  imports="$("$KIT_OBJDUMP" -p "$newton" | sed -n 's/^[[:space:]]*DLL Name: //p')"
  printf '%s\n' "$imports" | grep -qix 'kernel32.dll' || fail "no KERNEL32.dll among
$imports"
  printf '%s\n' "$imports" | while read -r dll; do
    case "$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')" in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | user32.dll | advapi32.dll | api-ms-win-*.dll) ;;
      *) fail "newton.exe imports $dll, which Windows does not have" ;;
    esac
  done
}

# newton.exe under the build's wine, fed $1 (printf's escapes) on standard
# input; its standard output in $output, its exit code in $status. A start
# that wine ends with 1 before newton wrote a byte is made once more, and said.
run_newton() {
  input="$1"
  shift
  # Steps run side by side: each writes a file of its own.
  written="$(mktemp "$KIT_SCRATCH/output.XXXXXX")"
  start_newton "$@"
  if [ "$status" -eq 1 ] && [ ! -s "$written" ]; then
    echo "wine ended with 1 before newton wrote anything; started again" >&2
    start_newton "$@"
  fi
  # The marker keeps the command substitution from dropping the last line end.
  output="$(cat "$written"; echo "~")"
  output="${output%"~"}"
  rm -f "$written"
}

start_newton() {
  status=0
  printf '%b' "$input" | "$KIT_WINE_LAUNCHER" "$newton" "$@" >"$written" || status=$?
}

expect_run() {
  expected_status="$1" expected_output="$2"
  expect_same "exit code" "$expected_status" "$status"
  expect_same "standard output" "$expected_output" "$output"
}

# The run-time error place of newton's read: the line of the first CheckIo
# from the line of its ReadNumber on, in hexadecimal.
read_place() {
  line="$(awk '/ReadNumber\(\)/ { read = 1 } read && /CheckIo\(/ { print NR; exit }' \
    "$KIT_SOURCE_DIR/examples/newton/newton.cpp")"
  printf '0000:%04X' "$line"
}

cr="$(printf '\r')"
case "$1" in
  build) build_newton ;;
  imports) check_imports ;;
  version)
    run_newton "" --version
    expect_run 0 "newton 1.0.0
"
    ;;
  help)
    run_newton "" --help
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
    run_newton '2\r\n'
    expect_run 0 "square root by Newton's method$cr
a = 2$cr$cr
x =  1.414$cr
steps = 6$cr
x*x =  2.000$cr
"
    ;;
  malformed-number)
    run_newton 'abc\r\n'
    expect_run 106 "square root by Newton's method$cr
a = abc$cr$cr
Runtime error 106 at $(read_place).$cr
"
    ;;
  # The page's text as a Windows user opens it: each line ends in CR LF.
  manual-text)
    text="$newton_build-installed/doc/newton.txt"
    grep -q 'the square root of a real' "$text" || fail "$text is not newton's page"
    if grep -qv "$cr\$" "$text"; then
      fail "lines of $text without CR LF:
$(grep -nv "$cr\$" "$text")"
    fi
    ;;
  # What Explorer shows of newton.exe, read as it reads it; the description
  # is its page's summary, and without a LICENSE it claims no copyright.
  version-resource)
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
