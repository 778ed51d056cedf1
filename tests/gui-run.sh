#!/bin/sh
# Runs a test program on its own virtual X display.  Test discovery runs as it is.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
export GDK_BACKEND=x11
exec xvfb-run -a -n $((100 + $$ % 20000)) -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
