#!/bin/sh
# Starts a throwaway slapd for one test.
#   slapd-start.sh WORKDIR VARIANT CERTDIR URLS...
# VARIANT "main": core, cosine and inetOrgPerson schemas plus ours, dc=example,dc=com.
# VARIANT "legacy": only our own schema, whose mapped names take any bytes.
# CERTDIR keeps the test CA (ca.crt) and the server certificate, made when missing.
# Writes WORKDIR/slapd.pid and WORKDIR/slapd.log.
set -eu
# The daemons and their tools are in the system folders, outside a user's PATH.
PATH=$PATH:/usr/sbin:/sbin
export PATH
work=$1 variant=$2 certs=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/db" "$work/config"

# Certificates: a test CA and a server certificate for 127.0.0.1, ::1 and localhost.
mkdir -p "$certs"
if [ ! -f "$certs/server.crt" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Listara test CA" -keyout "$certs/ca.key" -out "$certs/ca.crt" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=localhost" -keyout "$certs/server.key" -out "$certs/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n' > "$certs/san.ext"
  openssl x509 -req -in "$certs/server.csr" -CA "$certs/ca.crt" -CAkey "$certs/ca.key" \
    -CAcreateserial -days 2 -extfile "$certs/san.ext" -out "$certs/server.crt" 2>/dev/null
  chmod 600 "$certs/server.key"
fi

sed -e "s|@WORK@|$work|g" -e "s|@CERTS@|$certs|g" -e "s|@HERE@|$here|g" "$here/config-$variant.ldif" > "$work/config.ldif"
slapadd -n0 -F "$work/config" -l "$work/config.ldif" >"$work/slapadd.log" 2>&1
python3 "$here/make_fixture.py" "$variant" > "$work/data.ldif"
slapadd -q -n1 -F "$work/config" -l "$work/data.ldif" >>"$work/slapadd.log" 2>&1

# SASL: passwords checked against userPassword by slapd's own auxprop plugin.
export SASL_CONF_PATH="$work"
printf 'pwcheck_method: auxprop\nauxprop_plugin: slapd\n' > "$work/slapd.conf"

slapd -F "$work/config" -h "$*" -d 0 >"$work/slapd.log" 2>&1 &
echo $! > "$work/slapd.pid"
