// Stand-in of the outside user-authentication module (language string 594): the
// device login dialog and the per-device credential file (".est") for automatic
// login.  Texts are zero-terminated; user name and password buffers hold 512
// bytes, the domain 1024, the spare text 512.
#pragma once
#include "platform/wintypes.h"

// Dialog flags: which fields show, and which hold the PC login's values.
constexpr int kAuthShowUser = 4;
constexpr int kAuthShowPassword = 8;
constexpr int kAuthShowDomain = 16;
constexpr int kAuthUserFromPc = 32;
constexpr int kAuthDomainFromPc = 128;

extern "C" {
// The language module the texts come from and the number of its first text: 0
// when the module can be read.
LST_API int SetLangDllPath(const char* languageModulePath, int firstTextId);
// The login dialog: 1 when the user confirmed; then user, password and domain
// hold the entries.  spare and estPath are not used.
LST_API int OpenUserAuthDlg(char* spare, char* user, char* password, char* domain, int flags,
                            const char* estPath);
// 0 with the credentials and their authentication mode read from the file.
LST_API int ReadEstFile(char* spare, char* user, char* password, char* domain, int* mode,
                        const char* estPath);
// 0 when the file was written (protected for the current user, 0600).
LST_API int CreateEstFile(const char* spare, const char* user, const char* password,
                          const char* domain, int mode, const char* estPath, BYTE overwrite);
}

using SetLangDllPathFn = int (*)(const char*, int);
using OpenUserAuthDlgFn = int (*)(char*, char*, char*, char*, int, const char*);
using ReadEstFileFn = int (*)(char*, char*, char*, char*, int*, const char*);
using CreateEstFileFn = int (*)(const char*, const char*, const char*, const char*, int,
                                const char*, BYTE);
