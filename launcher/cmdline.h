// The launcher's command line.
//
// The command line is rebuilt as Windows hands it over: the program path, then the
// arguments joined with blanks.  Only the text after the program path is split,
// at every "+" (character-aware in the ANSI code page); empty pieces vanish.  The
// piece before the first "+" belongs to field 0 with the program path and is
// ignored.  Fields are not trimmed.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace lst::launch {
struct CommandLine {
  enum class Kind { StandAlone, Caller, Incomplete };
  Kind kind = Kind::StandAlone;
  int fields = 0;  // fields after field 0 (counting at most 6)

  // Each field's first bytes (whole characters), in zero-filled buffers.
  char message[11] = {};      // field 1: message number sent to the caller at the end
  char title[260] = {};       // field 2: the caller's window title
  char maximum[4] = {};       // field 3: maximum number of destinations
  char resultPath[260] = {};  // field 4: where the viewer writes the destination list
  char fax[4] = {};           // field 5: "1" when fax destinations may be picked
  char mail[4] = {};          // field 6: "1" when e-mail destinations may be picked

  UINT MessageNumber() const;
  int MaximumDestinations() const;
  bool FaxAllowed() const;
  bool MailAllowed() const;
};

// The text after the program path: argv[1..] joined with single blanks.
std::string CommandTail(int argc, char** argv);
CommandLine ParseCommandLine(const std::string& tail);
// Text to long as the C library reads it (leading blanks, an optional sign, digits
// up to the first other character; 0 without digits), kept within 32 bits.
long TextToLong(const char* text);
}  // namespace lst::launch
