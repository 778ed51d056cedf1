#!/bin/sh
# install-deps.sh with stand-in dpkg-query, apt-get, sudo and id: it installs
# only what is missing, refreshes the package lists first, uses sudo when not
# root, and does nothing at all when every package is there.
script=$1
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT
fail=0
log=$stub/log

mkdir "$stub/bin" "$stub/scripts"
cp "$script" "$stub/scripts/install-deps.sh"
printf 'pkg-a\n# a comment\n\npkg-b\npkg-c\n' >"$stub/scripts/packages.txt"
cat >"$stub/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
case " $INSTALLED " in *" $p "*) printf 'install ok installed' ;; *) exit 1 ;; esac
STUB
printf '#!/bin/sh\necho "apt-get $*" >>"$LOG"\n' >"$stub/bin/apt-get"
printf '#!/bin/sh\necho "sudo" >>"$LOG"\nexec "$@"\n' >"$stub/bin/sudo"
printf '#!/bin/sh\necho "$UID_STUB"\n' >"$stub/bin/id"
chmod +x "$stub/bin/"*

run() {  # installed packages, uid
  : >"$log"
  env PATH="$stub/bin:$PATH" LOG="$log" INSTALLED="$1" UID_STUB="$2" \
    sh "$stub/scripts/install-deps.sh" >/dev/null 2>&1
}
expect() {  # name, expected log
  if [ "$(cat "$log")" != "$2" ]; then
    printf '%s: got\n%s\nexpected\n%s\n' "$1" "$(cat "$log")" "$2" >&2
    fail=1
  fi
}

run "pkg-b" 0
expect "root, two missing" "apt-get update -qq
apt-get install -y -qq --no-install-recommends pkg-a pkg-c"
run "pkg-a pkg-b pkg-c" 1000
expect "nothing missing" ""
run "pkg-a pkg-c" 1000
expect "user, one missing" "sudo
apt-get update -qq
sudo
apt-get install -y -qq --no-install-recommends pkg-b"
exit $fail
