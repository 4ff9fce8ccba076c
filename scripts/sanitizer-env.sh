# Shared by scripts/test-asan.sh and scripts/test-fuzz.sh (sourced, not run): one configuration of the
# instrumented build folder, and the runtime options that make every finding fail the run.
SANITIZER_SUPPRESSIONS="$PWD/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$SANITIZER_SUPPRESSIONS/ubsan.supp"
export LSAN_OPTIONS="suppressions=$SANITIZER_SUPPRESSIONS/lsan.supp:print_suppressions=0"
export CCACHE_BASEDIR="$PWD"

configure_sanitizer_build() {
    local dir="$1"
    # Reconfiguring an existing folder is left to ninja, which reruns cmake when a CMakeLists changes.
    if [ ! -f "$dir/build.ninja" ]; then
        # The build type's own -O2 -g would only slow the compile; CMakeLists.txt sets the flags.
        CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO=-DNDEBUG -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-DNDEBUG \
            -DKELVO_SANITIZE=address -DKELVO_FUZZ=ON -DKELVO_BUILD_BENCHMARKS=OFF
    fi
}
