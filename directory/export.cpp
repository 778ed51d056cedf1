// lstdir: the directory search export.
#include "directory/search.h"
#include "platform/wintypes.h"

extern "C" LST_API int GetLDAPData(const char* host, const char* user, const char* password,
                                   const char* baseDn, const char* filter, int port,
                                   unsigned char useSsl, int timeLimit, int maxEntries,
                                   unsigned char securePassword, const char* charsetName) {
  return lst::dir::GetLdapData(host, user, password, baseDn, filter, port, useSsl, timeLimit,
                               maxEntries, securePassword, charsetName);
}
