#!/bin/sh
# Runs a test program of an instrumented build with the project's sanitizer
# settings; the suppressions name third-party libraries only.
here=$(cd "$(dirname "$0")/sanitizers" && pwd)
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="suppressions=$here/ubsan.supp:print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# The GTK stack is not instrumented: what its own threads do is seen only
# through the libc calls they make (memcpy, strlen, free), with none of the
# atomics that order them, so those calls are not checked; every access made by
# our code (and by the wx code it inlines) still is.
export TSAN_OPTIONS="suppressions=$here/tsan.supp:ignore_interceptors_accesses=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
# GTK without its helper threads: settings from memory, no accessibility bus.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
exec "$@"
