#!/bin/sh
# Runs a test program in a private network namespace with loopback up, so that
# peers can listen on their real ports.  Test discovery runs as it is.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
if [ "$(id -u)" = 0 ]; then flag=-n; else flag=-rn; fi
if ! unshare $flag true 2>/dev/null; then
  echo "SKIPPED: cannot create a private network namespace (unshare $flag failed);" \
       "peer tests need root or unprivileged user namespaces" >&2
  exit 77
fi
exec unshare $flag sh -c 'ip link set lo up || {
  echo "SKIPPED: cannot bring loopback up in the private network namespace (ip link set lo up failed)" >&2
  exit 77
}
exec "$@"' netns "$@"
