// Public keys of the devices' TLS ports, kept on first contact (trust on first
// use) in $USERPROFILE/.listara/box-tls-keys, one "host port sha256//<base64>"
// line each.
#pragma once
#include <curl/curl.h>

#include <string>

namespace lst::box {

// The kept pin of host and port ("sha256//..."), or "" when none is kept.
std::string KeptTlsKey(const std::string& host, int port);
// Keeps the pin for host and port; false when the file cannot be written.
bool KeepTlsKey(const std::string& host, int port, const std::string& pin);
// The pin of the certificate in one certinfo list of libcurl ("Cert:" PEM).
std::string PinOfCertInfo(const curl_slist* certInfo);
// The pin of a DER or PEM certificate's public key.
std::string PinOfCertificate(const std::string& pemOrDer);

}  // namespace lst::box
