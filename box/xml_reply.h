// A service reply loaded as an XML document (from memory; no network, no DTD,
// no entity expansion) and its single nodes.
#pragma once
#include <cstddef>

#include "platform/wintypes.h"

struct _xmlDoc;

namespace lst::box {

class XmlReply {
 public:
  XmlReply() = default;
  ~XmlReply();
  XmlReply(const XmlReply&) = delete;
  XmlReply& operator=(const XmlReply&) = delete;

  // False for a reply that does not parse or carries a DTD.
  bool Load(const char* data, size_t size);
  // The text of the first node at a path of element names ("BoxNwLib/Message/
  // Result") in the ANSI code page: 0, or 11 when the node is missing or its
  // text does not fit size bytes with the terminating zero.
  DWORD NodeText(const char* path, char* out, size_t size) const;

 private:
  _xmlDoc* doc_ = nullptr;
};

}  // namespace lst::box
