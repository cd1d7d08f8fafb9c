# Sanitizer settings for running the tests of a -DTERRAIN_SANITIZE=ON build (ASan + UBSan).
# Source it (bash or sh); scripts/test.sh does so before ctest in build-asan/.
# Any report ends the process with a non-zero status; leaks are checked at exit, with
# suppressions (tests/e2e/lsan.supp) only for what the GL driver and the X libraries leak.

if [ -n "${BASH_SOURCE:-}" ]; then
    _terrain_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
else
    # Plain sh cannot name the file it sources: expect the repository root as the directory.
    _terrain_root=$(pwd)
fi

# Mesa loads its DRI driver with dlopen and unloads it while the process exits, before the
# leak check runs; the driver's frames would then print as "<unknown module>" and no
# suppression could name them. A preloaded no-op dlclose keeps every loaded library mapped
# until the end. Built here (a few lines of C) so a fresh machine needs nothing else.
_terrain_keep_dir=${TMPDIR:-/tmp}/terrain-sanitizer-$(id -u)
_terrain_keep_lib=$_terrain_keep_dir/keep-libraries-loaded.so
if [ ! -f "$_terrain_keep_lib" ]; then
    mkdir -p "$_terrain_keep_dir"
    printf '%s\n' '/* Keeps dlopened libraries mapped until exit, for leak reports. */' \
        'int dlclose(void *handle) { (void)handle; return 0; }' > "$_terrain_keep_dir/keep.c"
    if cc -shared -fPIC -O2 -o "$_terrain_keep_lib.$$" "$_terrain_keep_dir/keep.c"; then
        mv -f "$_terrain_keep_lib.$$" "$_terrain_keep_lib"
    else
        echo "sanitizer-env.sh: cannot build $_terrain_keep_lib; driver leaks will show unnamed" >&2
    fi
fi
if [ -f "$_terrain_keep_lib" ]; then
    export LD_PRELOAD="$_terrain_keep_lib${LD_PRELOAD:+:$LD_PRELOAD}"
fi

# verify_asan_link_order=0: the preloaded library above comes before the ASan runtime.
# detect_stack_use_after_return: also catches pointers into dead stack frames.
# check_initialization_order, strict_init_order: static initialisers reading other files' globals.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:verify_asan_link_order=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# print_suppressions=0: a run whose leaks are all suppressed prints nothing at exit.
export LSAN_OPTIONS="detect_leaks=1:print_suppressions=0:suppressions=$_terrain_root/tests/e2e/lsan.supp"

unset _terrain_root _terrain_keep_dir _terrain_keep_lib
