#!/bin/sh
# The network-namespace wrapper: a test that cannot get a namespace (or cannot
# bring loopback up in it) is skipped with code 77 and says why; discovery runs
# the program directly.  Stand-in unshare/ip programs play the failures.
wrapper=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
fail=0

check() {  # name, expected code, expected text on stderr ("" for none), command...
  name=$1 want=$2 text=$3
  shift 3
  "$@" >"$fake/out" 2>"$fake/err"
  got=$?
  if [ "$got" != "$want" ]; then
    echo "$name: exit $got, expected $want" >&2
    cat "$fake/err" >&2
    fail=1
  elif [ -n "$text" ] && ! grep -q "$text" "$fake/err"; then
    echo "$name: no \"$text\" on stderr:" >&2
    cat "$fake/err" >&2
    fail=1
  fi
}

mkdir "$fake/nons" "$fake/nolo"
printf '#!/bin/sh\nexit 1\n' >"$fake/nons/unshare"
printf '#!/bin/sh\nshift\nexec "$@"\n' >"$fake/nolo/unshare"  # a namespace without loopback
printf '#!/bin/sh\nexit 2\n' >"$fake/nolo/ip"
chmod +x "$fake/nons/unshare" "$fake/nolo/unshare" "$fake/nolo/ip"

check "no namespace" 77 "SKIPPED: cannot create a private network namespace" \
  env PATH="$fake/nons:$PATH" "$wrapper" sh -c 'exit 0'
check "no loopback" 77 "SKIPPED: cannot bring loopback up" \
  env PATH="$fake/nolo:$PATH" "$wrapper" sh -c 'exit 0'
check "discovery" 3 "" \
  env PATH="$fake/nons:$PATH" "$wrapper" sh -c 'exit 3' x --gtest_list_tests
exit $fail
