// The failure log "Log_LST.txt" in the temp folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "box/engine.h"
#include "platform/env.h"

namespace lst::box {
namespace {

// Texts of the codes the library gives.
const char* CodeText(DWORD code) {
  switch (code) {
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 8: return "Not enough memory resources are available to process this command.";
    case 10: return "The environment is incorrect.";
    case 11: return "An attempt was made to load a program with an incorrect format.";
    case 12: return "The access code is invalid.";
    case 13: return "The data is invalid.";
    case 20: return "The system cannot find the device specified.";
    case 50: return "The request is not supported.";
    case 58: return "The specified server cannot perform the requested operation.";
    case 87: return "The parameter is incorrect.";
    case 161: return "The specified path is invalid.";
    case 170: return "The requested resource is in use.";
    case 995: return "The I/O operation has been aborted.";
    case 1058: return "The service cannot be started.";
    case 1216: return "The format of the specified network name is invalid.";
    case 1244: return "The operation being requested was not performed because the user has not been authenticated.";
    case 1260: return "This program is blocked by group policy.";
    case 1325: return "Unable to update the password.";
    case 1330: return "The password for this account has expired.";
    case 1359: return "An internal error occurred.";
    case 1460: return "This operation returned because the timeout period expired.";
    case 1907: return "The user's password must be changed before signing in.";
    case 1909: return "The referenced account is currently locked out.";
    case 4319: return "The device is not ready for use.";
    case 4351: return "The media is not compatible.";
    case 12002: return "The operation timed out.";
    case 12004: return "An internal error occurred in the internet layer.";
    case 12029: return "A connection with the server could not be established.";
    case 12031: return "The connection with the server was reset.";
    case 12045: return "The server's key is not the one kept for it.";
    default: return nullptr;
  }
}

}  // namespace

void WriteBoxLog(const char* context, DWORD code) {
  char entry[1024];
  const char* text = CodeText(code);
  if (text)
    std::snprintf(entry, sizeof entry, "\n==> %s Failed With ERROR - %d : %s", context,
                  static_cast<int>(code), text);
  else
    std::snprintf(entry, sizeof entry, "\n==> %s Failed With ERROR - %d ", context,
                  static_cast<int>(code));
  std::string path = JoinPath(TempDir(), "Log_LST.txt");
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  ssize_t w = write(fd, entry, std::strlen(entry));
  (void)w;
  close(fd);
}

}  // namespace lst::box
