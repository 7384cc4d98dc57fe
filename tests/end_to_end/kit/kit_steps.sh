#!/bin/sh
# The kit used as a teacher uses it, one step per call: installed and moved,
# then consumers built against it outside this tree. The tree's CMake, compiler,
# generator and folders come in the environment (tests/end_to_end/kit/CMakeLists.txt).
set -eu

prefix="$KIT_SCRATCH/prefix"
archive="$KIT_SCRATCH/console-exercises.tar.gz"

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

# A fresh out-of-tree build folder configured like the tree's own consumers:
# the same compiler and generator, optimised.
configure() {
  source_dir="$1" build_dir="$2"
  shift 2
  rm -rf "$build_dir"
  quietly "$build_dir.configure.log" "$KIT_CMAKE" -G "$KIT_GENERATOR" -S "$source_dir" \
    -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$KIT_CXX" \
    -DCMAKE_C_COMPILER="$KIT_CC" "$@"
}

build() {
  quietly "$1.build.log" "$KIT_CMAKE" --build "$1" -j2
}

# The files under a folder, relative to it, sorted, one a line.
files_under() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

expect_same() {
  [ "$2" = "$3" ] || fail "$1: expected
$2
got
$3"
}

# The dev component alone, installed, then moved: nothing in it may still
# point at where it was installed, at the build or at the sources.
install_kit() {
  rm -rf "$KIT_SCRATCH/installed" "$prefix"
  mkdir -p "$KIT_SCRATCH"
  quietly "$KIT_SCRATCH/install.log" "$KIT_CMAKE" --install "$KIT_BINARY_DIR" \
    --prefix "$KIT_SCRATCH/installed" --component dev
  mv "$KIT_SCRATCH/installed" "$prefix"

  headers="$( (cd "$KIT_SOURCE_DIR/console/include" && ls console/*.h; echo console/ext80_backend.h) |
    LC_ALL=C sort)"
  expect_same "headers" "$headers" "$(files_under "$prefix/include")"
  package="$KIT_LIBDIR/cmake/ConsoleExercises"
  for file in "$KIT_LIBDIR/libconsole-exercises.a" "$KIT_LIBDIR/pkgconfig/console-exercises.pc" \
    "$package/ConsoleExercisesConfig.cmake" "$package/ConsoleExercisesConfigVersion.cmake" \
    "$package/ConsoleExercisesTargets.cmake" "$package/ConsoleExercise.cmake"; do
    [ -f "$prefix/$file" ] || fail "no $file in the kit"
  done
  files_under "$prefix" | while read -r file; do
    case "$file" in
      include/console/*.h | "$KIT_LIBDIR/libconsole-exercises.a" | "$package"/*.cmake) ;;
      "$KIT_LIBDIR/pkgconfig/console-exercises.pc" | share/doc/console-exercises-dev/*) ;;
      *) fail "$file is not the kit's" ;;
    esac
  done
  # The library's debugging information names its sources, as it must.
  if grep -rlF --exclude='*.a' -e "$KIT_SOURCE_DIR" -e "$KIT_BINARY_DIR" "$prefix" >&2; then
    fail "the files above name a place outside the kit"
  fi
}

# newton, its own way: find_package against the moved prefix, then installed.
newton_by_find_package() {
  build_dir="$KIT_SCRATCH/newton"
  configure "$KIT_SOURCE_DIR/examples/newton" "$build_dir" -DCMAKE_PREFIX_PATH="$prefix"
  expect_same "the package found" "ConsoleExercises_DIR:PATH=$prefix/$KIT_LIBDIR/cmake/ConsoleExercises" \
    "$(grep '^ConsoleExercises_DIR:' "$build_dir/CMakeCache.txt")"
  build "$build_dir"
  rm -rf "$build_dir-installed"
  quietly "$build_dir.install.log" "$KIT_CMAKE" --install "$build_dir" --prefix "$build_dir-installed"
  expect_same "newton's installed files" "bin/newton
share/man/man1/newton.1.gz" "$(files_under "$build_dir-installed")"
}

square_by_find_package() {
  configure "$KIT_SOURCE_DIR/tests/end_to_end/kit/square" "$KIT_SCRATCH/square" -DCMAKE_PREFIX_PATH="$prefix"
  build "$KIT_SCRATCH/square"
}

# As a teacher builds without CMake: pkg-config finds the moved prefix from
# the .pc file's own place.
square_by_pkg_config() {
  pc_dir="$prefix/$KIT_LIBDIR/pkgconfig"
  flags="$(PKG_CONFIG_PATH="$pc_dir" PKG_CONFIG_LIBDIR="$pc_dir" "$KIT_PKG_CONFIG" --cflags --libs \
    console-exercises)" || fail "pkg-config does not know console-exercises"
  rm -rf "$KIT_SCRATCH/square-pkg-config"
  mkdir -p "$KIT_SCRATCH/square-pkg-config"
  # shellcheck disable=SC2086 # the flags are words
  quietly "$KIT_SCRATCH/square-pkg-config.build.log" "$KIT_CXX" -std=c++20 \
    "$KIT_SOURCE_DIR/tests/end_to_end/kit/square/square.cpp" $flags -o "$KIT_SCRATCH/square-pkg-config/square"
}

# The sources as a teacher downloads them: the working tree's tracked files
# (a commit of them when they differ from HEAD; stash create changes nothing).
source_archive() {
  mkdir -p "$KIT_SCRATCH"
  # The commit needs a name, which a CI machine's Git may not have.
  commit="$("$KIT_GIT" -C "$KIT_SOURCE_DIR" -c user.name=kit -c user.email=kit@localhost \
    stash create)"
  [ -n "$commit" ] || commit=HEAD
  rm -f "$archive"
  quietly "$KIT_SCRATCH/archive.log" "$KIT_GIT" -C "$KIT_SOURCE_DIR" archive --format=tar.gz \
    --prefix=console-exercises/ -o "$archive" "$commit"
}

# Configures and builds with no test framework and no pkg-config module to
# be found: a teacher's machine has none of what our own tests need.
configure_and_build_bare() {
  bare="$KIT_SCRATCH/no-pkg-config-modules"
  mkdir -p "$bare"
  (
    export PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR="$bare"
    configure "$@" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    build "$2"
  )
  if grep -E '^(CONSOLE_NODE|PKG_CONFIG_EXECUTABLE|GTest_DIR|benchmark_DIR)[:=]' \
    "$2/CMakeCache.txt" >&2; then
    fail "the layer looked for what only its own tests and site need"
  fi
}

# The teacher's project with the layer in it: only the layer and the
# teacher's exercise are made, and installing installs that exercise alone.
teacher_project() {
  case "$1" in
    fetch) layer="-DCONSOLE_EXERCISES_URL=file://$archive" ;;
    tree)
      rm -rf "$KIT_SCRATCH/layer-copy"
      mkdir -p "$KIT_SCRATCH/layer-copy"
      tar -xzf "$archive" -C "$KIT_SCRATCH/layer-copy"
      layer="-DCONSOLE_EXERCISES_SOURCE_DIR=$KIT_SCRATCH/layer-copy/console-exercises"
      ;;
    *) fail "no such way to bring the layer: $1" ;;
  esac
  build_dir="$KIT_SCRATCH/teacher-$1"
  configure_and_build_bare "$KIT_SOURCE_DIR/tests/end_to_end/kit/subproject" "$build_dir" "$layer"

  # The help target lists "... NAME" (Makefiles) or "NAME: phony" (Ninja).
  targets="$("$KIT_CMAKE" --build "$build_dir" --target help |
    sed -n 's/^\.\.\. \([^ ]*\).*/\1/p; s/^\([^ :]*\): phony$/\1/p')"
  if printf '%s\n' "$targets" |
    grep -E 'loopsum|matrows|piecewise|test|internal|frozen|digest|real48|manual|package' >&2; then
    fail "targets of the layer's own project in the teacher's"
  fi
  for target in console square square_plain; do
    printf '%s\n' "$targets" | grep -qx "$target" || fail "no target $target in
$targets"
  done
  made="$(cd "$build_dir" && find . -path ./_deps/console_exercises-src -prune -o \
    -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.a' \) -print |
    sed 's|.*/||' | LC_ALL=C sort)"
  expect_same "what the build made" "libconsole-exercises.a
square
square_plain" "$made"

  rm -rf "$build_dir-installed"
  quietly "$build_dir.install.log" "$KIT_CMAKE" --install "$build_dir" --prefix "$build_dir-installed"
  expect_same "what the teacher's project installs" "bin/square" "$(files_under "$build_dir-installed")"
  expect_same "square --version" "square 2.0" "$("$build_dir-installed/bin/square" --version)"
}

# newton's own way to the layer without an installed kit.
newton_by_fetch_content() {
  build_dir="$KIT_SCRATCH/newton-fetched"
  configure_and_build_bare "$KIT_SOURCE_DIR/examples/newton" "$build_dir" \
    -DCONSOLE_EXERCISES_URL="file://$archive"
  expect_same "newton --version" "newton 1.0.0" "$("$build_dir/newton" --version)"
}

case "$1" in
  install) install_kit ;;
  newton) newton_by_find_package ;;
  square) square_by_find_package ;;
  square-pkg-config) square_by_pkg_config ;;
  archive) source_archive ;;
  teacher) teacher_project "$2" ;;
  newton-fetched) newton_by_fetch_content ;;
  *) fail "no such step: $1" ;;
esac
