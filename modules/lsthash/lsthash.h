// Stand-in of the outside hash module (language string 12003): base64 and the
// markers around an encoded box password.
#pragma once
#include "platform/wintypes.h"

constexpr const char* kBoxPasswordPrefix = "LSTPWD{";
constexpr const char* kBoxPasswordSuffix = "}LSTPWD";

extern "C" {
// The base64 text of the bytes, valid until the next call on this thread.
LST_API const char* Encode_BASE64(const void* data, int length);
// out (512 bytes) = prefix + text + suffix, *length its length; when it does not
// fit, out stays empty, *length is 0 and the result 0.  mode is not used.
LST_API int Add_Prefix_Suffix(const char* text, char* out, int* length, int mode);
}

using EncodeBase64Fn = const char* (*)(const void*, int);
using AddPrefixSuffixFn = int (*)(const char*, char*, int*, int);
