/*
 * Appends trace text to the file that $LISTARA_TRACE names, opening and closing it on every call.
 * TraceF formats into a fixed buffer and passes the result to OutputDebugString, which ends each
 * line with a newline.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/trace.h"

void OutputDebugString(const char* text) {
  const char* path = std::getenv("LISTARA_TRACE");
  if (!path || !*path || !text) return;
  // With O_NOFOLLOW, a trace path that is a symbolic link fails to open, and the line is silently
  // dropped.
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write per line, so that lines of two threads never interleave.
  ssize_t w = write(fd, line.data(), line.size());
  (void)w;
  close(fd);
}

void TraceF(const char* format, ...) {
  const char* path = std::getenv("LISTARA_TRACE");
  if (!path || !*path) return;
  char buf[2048];
  va_list args;
  va_start(args, format);
  // Formatted text longer than 2047 characters is cut off; vsnprintf always terminates the buffer.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  OutputDebugString(buf);
}
