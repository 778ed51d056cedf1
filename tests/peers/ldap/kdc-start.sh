#!/bin/sh
# Starts a throwaway Kerberos KDC for realm LISTARA.TEST on 127.0.0.1:88.
#   kdc-start.sh WORKDIR
# Principals: kerbuser (password "kerb-pass") and ldap/localhost, ldap/127.0.0.1
# (keys in WORKDIR/ldap.keytab).  Writes WORKDIR/krb5.conf (for KRB5_CONFIG),
# WORKDIR/kdc.pid and WORKDIR/kdc.log.
set -eu
# The daemons and their tools are in the system folders, outside a user's PATH.
PATH=$PATH:/usr/sbin:/sbin
export PATH
work=$1
mkdir -p "$work"
cat > "$work/krb5.conf" <<CONF
[libdefaults]
  default_realm = LISTARA.TEST
  dns_lookup_kdc = false
  dns_lookup_realm = false
  dns_canonicalize_hostname = false
  rdns = false
[realms]
  LISTARA.TEST = {
    kdc = 127.0.0.1:88
  }
[domain_realm]
  localhost = LISTARA.TEST
CONF
cat > "$work/kdc.conf" <<CONF
[kdcdefaults]
  kdc_listen = 127.0.0.1:88
  kdc_tcp_listen = 127.0.0.1:88
[realms]
  LISTARA.TEST = {
    database_name = $work/principal
    key_stash_file = $work/stash
    acl_file = $work/kadm5.acl
  }
[logging]
  kdc = FILE:$work/kdc.log
CONF
: > "$work/kadm5.acl"
export KRB5_CONFIG="$work/krb5.conf" KRB5_KDC_PROFILE="$work/kdc.conf"
kdb5_util create -s -r LISTARA.TEST -P throwaway-master >"$work/kdb.log" 2>&1
kadmin.local -q "addprinc -pw kerb-pass kerbuser" >>"$work/kdb.log" 2>&1
for p in ldap/localhost ldap/127.0.0.1; do
  kadmin.local -q "addprinc -randkey $p" >>"$work/kdb.log" 2>&1
  kadmin.local -q "ktadd -k $work/ldap.keytab $p" >>"$work/kdb.log" 2>&1
done
krb5kdc -n -P "$work/kdc.pid.run" >>"$work/kdc.log" 2>&1 &
echo $! > "$work/kdc.pid"
