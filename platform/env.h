// Folders and environment in their Windows meaning.
#pragma once
#include <string>
#include "platform/wintypes.h"

namespace lst {
// %USERPROFILE%: $USERPROFILE, else $HOME.
LST_API std::string UserProfileDir();
// %ALLUSERSPROFILE%: $ALLUSERSPROFILE, else /etc/listara.
LST_API std::string AllUsersProfileDir();
// %TEMP%: $TMPDIR, else /tmp.
LST_API std::string TempDir();
// %NAME% expansion as ExpandEnvironmentStrings does it (USERPROFILE, ALLUSERSPROFILE and
// TEMP/TMP follow the functions above; an unknown name stays as it is).
LST_API std::string ExpandEnv(const std::string& text);
// Joins with "/" (never doubles it).
LST_API std::string JoinPath(const std::string& a, const std::string& b);
// Creates the folder and its parents; true when it exists afterwards.
LST_API bool MakeDirs(const std::string& path, unsigned mode = 0755);
LST_API bool FileExists(const std::string& path);
LST_API bool DirExists(const std::string& path);
// Replaces the file whole with the bytes: a private (0600) temporary file beside
// it, synced, then renamed over it.  False when any step fails (nothing changed).
LST_API bool ReplaceFile(const std::string& path, const void* data, size_t size);
}  // namespace lst

// Win32 form: result is the length including the terminating zero, or the size
// needed when out is too small (nothing is then written past size).
LST_API DWORD ExpandEnvironmentStrings(const char* src, char* out, DWORD size);
