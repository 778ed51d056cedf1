#include "launcher/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/codepage.h"

namespace lst::launch {

long TextToLong(const char* text) {
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<long>(v);
}

UINT CommandLine::MessageNumber() const { return static_cast<UINT>(TextToLong(message)); }
int CommandLine::MaximumDestinations() const { return static_cast<int>(TextToLong(maximum)); }
bool CommandLine::FaxAllowed() const { return std::strcmp(fax, "1") == 0; }
bool CommandLine::MailAllowed() const { return std::strcmp(mail, "1") == 0; }

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  return tail;
}

CommandLine ParseCommandLine(const std::string& tail) {
  // Pieces between "+" characters; the first one stays with field 0.
  std::vector<std::string> pieces(1);
  const char* p = tail.c_str();
  const char* end = p + tail.size();
  while (p < end) {
    size_t n = lst::cp::CharLen(p, static_cast<size_t>(end - p));
    if (n == 1 && *p == '+') {
      pieces.emplace_back();
    } else {
      pieces.back().append(p, n);
    }
    p += n;
  }
  std::vector<const std::string*> fields;
  for (size_t i = 1; i < pieces.size() && fields.size() < 6; ++i)
    if (!pieces[i].empty()) fields.push_back(&pieces[i]);

  CommandLine cl;
  cl.fields = static_cast<int>(fields.size());
  cl.kind = fields.empty()       ? CommandLine::Kind::StandAlone
            : fields.size() == 6 ? CommandLine::Kind::Caller
                                 : CommandLine::Kind::Incomplete;
  char* buffers[6] = {cl.message, cl.title, cl.maximum, cl.resultPath, cl.fax, cl.mail};
  size_t sizes[6] = {sizeof cl.message,    sizeof cl.title, sizeof cl.maximum,
                     sizeof cl.resultPath, sizeof cl.fax,   sizeof cl.mail};
  for (size_t i = 0; i < fields.size(); ++i)
    lst::cp::BoundedCopyN(buffers[i], sizes[i], fields[i]->data(), fields[i]->size());
  return cl;
}
}  // namespace lst::launch
