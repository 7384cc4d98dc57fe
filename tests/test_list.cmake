# Every test program of the suite, declared once, with the platforms it runs
# on; each platform's build makes from this list what runs there and shows
# the rest as skipped, with the reason given here (console_test.cmake). A
# test source under tests/ that is not here fails Layout.EveryTestSourceIsInTheList.

# Why a test does not run on a platform.
set(mpfr_reason "its exact model is MPFR and GMP, which Debian builds for no mingw target")
set(web_reason "the WebAssembly build has no GoogleTest, MPFR or pseudo-terminal: the pages are tested in the browser (web/tests/)")
set(posix_terminal_reason "drives the POSIX build's programs in a POSIX pseudo-terminal, and windows_end_to_end_test runs the Windows programs")
set(windows_reason "tests the Windows console and its API, which only a Windows build has")
set(x87_reason "compares with the x87's own instructions, which only an x86 processor has")
set(kit_reason "a consumer's build is native and plain: a cross build's kit needs the cross tool chain, a sanitized one the sanitizers' run-time")

# The checks that need only the layer, so that they run on every target.
console_test(number_digest CHECK SOURCES ext80/number_digest.cpp
  ON posix windows web
  LIBRARIES piecewise_routines ARGUMENTS ${number_digest_of_x87}
  TEST NumberDigest.All WEB_TEST NumberDigest.UnderNode)
# The six bytes of stored reals in memory, in the format's order.
console_test(real48_memory CHECK SOURCES ext80/real48_memory.cpp
  ON posix windows web
  TEST Real48Memory.SixBytesInTheFormatsOrder WEB_TEST Real48Memory.UnderNode)

# ext80: the stored reals and the double-extended arithmetic, soft and x87.
console_test(real48_test UNIT SOURCES ext80/real48_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(store_real48_oracle_test UNIT SOURCES ext80/store_real48_oracle_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(uint128_test UNIT SOURCES ext80/uint128_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason})
# The soft arithmetic against the x87 itself where there is one, and against
# digests of the x87's outcomes everywhere.
console_test(soft_ext80_differential_test ARITHMETIC SOURCES ext80/soft_ext80_differential_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason} ONLY_IF x87_target ${x87_reason})
console_test(soft_ext80_digest_test ARITHMETIC SOURCES ext80/soft_ext80_digest_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason})

# functions: against MPFR on either back end, beside the x87, and their tables.
console_test(arc_tangent_cosine_logarithm_test UNIT
  SOURCES functions/arc_tangent_cosine_logarithm_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(exponential_sine_test UNIT SOURCES functions/exponential_sine_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(square_root_test UNIT SOURCES functions/square_root_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(integer_parts_test UNIT SOURCES functions/integer_parts_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(function_tables_test UNIT SOURCES functions/function_tables_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason}
  LIBRARIES function_constants_model)
console_test(functions_beside_x87_test UNIT SOURCES functions/functions_beside_x87_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason}
  ONLY_IF x87_target ${x87_reason})
# The square root and the integer parts beside fsqrt, frndint, fprem, fisttp.
console_test(exact_functions_beside_x87_test ARITHMETIC
  SOURCES functions/exact_functions_beside_x87_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason} ONLY_IF x87_target ${x87_reason})

# text: the conversions, one per file, their oracles, and their integer paths
# against the Ext80 sequences they reproduce.
console_test(format_fixed_test UNIT SOURCES text/format_fixed_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(format_fixed_oracle_test UNIT SOURCES text/format_fixed_oracle_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(format_fixed_decimals_test UNIT SOURCES text/format_fixed_decimals_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(format_fixed_fast_path_test UNIT SOURCES text/format_fixed_fast_path_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(parse_number_test UNIT SOURCES text/parse_number_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(parse_number_oracle_test UNIT SOURCES text/parse_number_oracle_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(parse_number_long_texts_test UNIT SOURCES text/parse_number_long_texts_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(parse_number_fast_path_test UNIT SOURCES text/parse_number_fast_path_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(parse_integer_test UNIT SOURCES text/parse_integer_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason})
console_test(reciprocals_test UNIT SOURCES text/reciprocals_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})

# terminal: the statements' bytes, the keys, the cells and the line editor.
console_test(console_output_test UNIT SOURCES terminal/console_output_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(statement_arguments_test UNIT SOURCES terminal/statement_arguments_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(keys_test UNIT SOURCES terminal/keys_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason})
console_test(cell_widths_test UNIT SOURCES terminal/cell_widths_test.cpp
  ON posix NOT_ON_WEB ${web_reason}
  NOT_ON_WINDOWS "its model is the C library's wcwidth in C.UTF-8, which Windows has not: the table it checks is the same file on every platform"
  LIBRARIES cell_width_model)
console_test(input_test UNIT SOURCES terminal/input_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(read_integer_test UNIT SOURCES terminal/read_integer_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason})
console_test(line_editor_echo_test UNIT SOURCES terminal/line_editor_echo_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason})

# platform: the Windows console's key events through the same decoder (the
# translation needs no Windows header, so it is checked everywhere), and the
# Windows side's own parts.
console_test(windows_keys_test UNIT SOURCES platform/windows_keys_test.cpp
  ON posix windows NOT_ON_WEB ${web_reason}
  BORROWS console/platform/windows_keys.cpp)
console_test(windows_platform_test UNIT SOURCES platform/windows_platform_test.cpp
  ON windows NOT_ON_POSIX ${windows_reason} NOT_ON_WEB ${windows_reason})
# The console API on a real console, in a pseudo-terminal of its own.
console_test(windows_console_test OWN SOURCES platform/windows_console_test.cpp
  FOLDER end_to_end/windows
  ON windows NOT_ON_POSIX ${windows_reason} NOT_ON_WEB ${windows_reason})

# run: the generator and its seeding; a fault of the arithmetic ends the run
# at the statement that meets it.
console_test(random_test UNIT SOURCES run/random_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})
console_test(arithmetic_faults_test UNIT SOURCES run/arithmetic_faults_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason})

# programs: their routines, piecewise's formulas against their oracle, and
# each program as a user sees it.
console_test(matrows_routines_test UNIT SOURCES programs/matrows/matrows_routines_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason}
  LIBRARIES matrows_routines)
console_test(piecewise_oracle_test UNIT SOURCES programs/piecewise/piecewise_oracle_test.cpp
  ON posix NOT_ON_WINDOWS ${mpfr_reason} NOT_ON_WEB ${web_reason}
  LIBRARIES piecewise_routines)
console_test(loopsum_end_to_end_test END_TO_END
  SOURCES programs/loopsum/loopsum_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  LIBRARIES exact_models)
console_test(matrows_end_to_end_test END_TO_END
  SOURCES programs/matrows/matrows_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  LIBRARIES exact_models)
console_test(piecewise_end_to_end_test END_TO_END
  SOURCES programs/piecewise/piecewise_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})
# The Windows programs under wine in a real pseudo-terminal, built for the host.
console_test(windows_end_to_end_test OWN SOURCES end_to_end/windows/host/windows_end_to_end_test.cpp
  FOLDER end_to_end/windows
  ON windows NOT_ON_POSIX ${windows_reason} NOT_ON_WEB ${windows_reason})

# The terminal wing as a user sees it: the line editor, and the integer read
# statement in a small exercise of its own, whose source gives the read's place.
console_test(line_editor_end_to_end_test END_TO_END
  SOURCES end_to_end/terminal/line_editor_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})
console_test(read_integer_end_to_end_test END_TO_END
  SOURCES end_to_end/terminal/read_integer_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  DEFINITIONS
    READ_INTEGER_EXERCISE_PATH="$<TARGET_FILE:read_integer_exercise>"
    READ_INTEGER_EXERCISE_SOURCE="${console_tests_dir}/end_to_end/terminal/read_integer_exercise.cpp"
  DEPENDS read_integer_exercise)

# The POSIX side as a user sees it: the terminal given back, standard input
# that is no terminal, plain streams, and, under a real job-control shell,
# an orphaned process group and other programs on one terminal (SERIAL: its
# cases time a real shell's answers, which a loaded machine can put out of step).
console_test(terminal_restore_end_to_end_test END_TO_END
  SOURCES end_to_end/posix/terminal_restore_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})
console_test(standard_input_terminal_end_to_end_test END_TO_END
  SOURCES end_to_end/posix/standard_input_terminal_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})
console_test(plain_stream_end_to_end_test END_TO_END
  SOURCES end_to_end/posix/plain_stream_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})
console_test(job_control_end_to_end_test END_TO_END SERIAL
  SOURCES end_to_end/posix/job_control_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  DEFINITIONS BASH_PATH="${BASH_EXECUTABLE}")

# The run as a user sees it: the command line, the ways a run ends, an
# exercise's own endings (return, exit, quick_exit, an exception, abort) and
# exercises of our own that meet the arithmetic's faults.
console_test(command_line_end_to_end_test END_TO_END
  SOURCES end_to_end/run/command_line_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  DEFINITIONS PROJECT_VERSION="${PROJECT_VERSION}")
console_test(run_endings_end_to_end_test END_TO_END
  SOURCES end_to_end/run/run_endings_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})
console_test(every_ending_end_to_end_test END_TO_END
  SOURCES end_to_end/run/every_ending_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  DEFINITIONS ENDING_WAYS_PATH="$<TARGET_FILE:ending_ways>"
  DEPENDS ending_ways)
console_test(faults_end_to_end_test OWN SOURCES end_to_end/run/faults/faults_end_to_end_test.cpp
  FOLDER end_to_end/run/faults
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason})

# The Debian packages: built, checked by lintian, their contents read,
# unpacked, the programs' hardening read back by readelf, the programs run,
# and an exercise built out of tree against the unpacked kit with this
# build's compiler (and toolchain), by find_package and by pkg-config.
console_test(package_end_to_end_test END_TO_END
  SOURCES end_to_end/package/package_end_to_end_test.cpp
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  DEFINITIONS
    CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    LINTIAN_COMMAND="${LINTIAN_EXECUTABLE}"
    CPACK_CONFIG="${PROJECT_BINARY_DIR}/CPackConfig.cmake"
    BUILD_DIRECTORY="${PROJECT_BINARY_DIR}"
    SOURCE_DIRECTORY="${PROJECT_SOURCE_DIR}"
    INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
    CMAKE_COMMAND="${CMAKE_COMMAND}"
    CXX_COMPILER="${CMAKE_CXX_COMPILER}"
    TOOLCHAIN_FILE="${CMAKE_TOOLCHAIN_FILE}"
    CONSUMER_CXX_FLAGS="${kit_consumer_flags}"
    PKG_CONFIG_COMMAND="${PKG_CONFIG_EXECUTABLE}"
    READELF_COMMAND="${CMAKE_READELF}"
    DEBIAN_HARDENING=$<BOOL:${CONSOLE_DEBIAN_HARDENING}>
  DEPENDS manual_pages package_changelog console)
# The layer as a kit: installed, found and used from outside this tree, by
# steps of its own and the exercises they build, run in a real terminal.
console_test(kit_end_to_end_test OWN SOURCES end_to_end/kit/kit_end_to_end_test.cpp
  FOLDER end_to_end/kit
  ON posix NOT_ON_WINDOWS ${posix_terminal_reason} NOT_ON_WEB ${web_reason}
  ONLY_IF native_plain_build ${kit_reason})
