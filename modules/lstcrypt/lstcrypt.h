// The credentials file crypto module (lstcrypt.so): the IdFile holding the
// SNMPv3 credentials of a device, enciphered for the current user.
//
// Callers load the module by its file name and bind the exports by name; the
// function types below are for that. Texts are zero-terminated; the sized forms
// never write past textSize bytes of each of the four buffers. The unsized forms
// work with buffers of kIdFileTextSize bytes (the smallest any caller passes).
#pragma once
#include <cstddef>

#include "platform/wintypes.h"

constexpr size_t kIdFileTextSize = 64;

// Authentication codes: 1 HMAC-MD5, 2 HMAC-SHA. Privacy codes: 1 none, 2 or 4.
extern "C" {
// Nonzero on success: text1 (handed on unchanged to the SNMP layer), the user
// name, the authentication and privacy passwords, and both codes. Fails when the
// file is missing, damaged, written for another user, or holds a text that does
// not fit; the buffers are then left as they were.
LST_API int DecryptIDFileSized(const char* idFilePath, char* text1, char* userName,
                               char* authPassword, char* privPassword, size_t textSize,
                               int* authCode, int* privCode);
LST_API int DecryptIDFile(const char* idFilePath, char* text1, char* userName,
                          char* authPassword, char* privPassword, int* authCode,
                          int* privCode);

// Nonzero on success: writes the file (mode 0600, replaced whole). Refuses a
// text of textSize bytes or more, so every reader with such buffers reads it
// back, and codes other than the ones above. reserved is not used.
LST_API int EncryptIDFileSized(const char* idFilePath, const char* text1, const char* userName,
                               const char* authPassword, const char* privPassword,
                               int* authCode, int* privCode, size_t textSize);
LST_API int EncryptIDFile(const char* idFilePath, const char* text1, const char* userName,
                          const char* authPassword, const char* privPassword, int* authCode,
                          int* privCode, int* reserved);
}

using DecryptIDFileSizedFn = int (*)(const char*, char*, char*, char*, char*, size_t, int*, int*);
using DecryptIDFileFn = int (*)(const char*, char*, char*, char*, char*, int*, int*);
using EncryptIDFileSizedFn = int (*)(const char*, const char*, const char*, const char*,
                                     const char*, int*, int*, size_t);
using EncryptIDFileFn = int (*)(const char*, const char*, const char*, const char*, const char*,
                                int*, int*, int*);

// The box password: AES-256-GCM under the key shared with the device, REG_BINARY
// "BoxPasswordKey" (32 bytes) under the machine-wide install key.  plain holds
// *length bytes; on success out (512 bytes) holds the 12-byte nonce, the
// ciphertext and the 16-byte tag, *length their count, and the result is
// non-zero.  0 without a key, or when the result would not fit.
extern "C" LST_API BYTE Entry_AES_Encrypt(const char* plain, char* out, int* length);
using EntryAesEncryptFn = BYTE (*)(const char*, char*, int*);
constexpr size_t kBoxPasswordBlock = 512;
