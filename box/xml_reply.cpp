#include "box/xml_reply.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/codepage.h"

namespace lst::box {
namespace {

void Silent(void*, const char*, ...) {}

void InitParser() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, Silent);
  });
}

}  // namespace

XmlReply::~XmlReply() {
  if (doc_) xmlFreeDoc(doc_);
}

bool XmlReply::Load(const char* data, size_t size) {
  InitParser();
  if (doc_) xmlFreeDoc(doc_);
  doc_ = nullptr;
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return false;
  xmlDocPtr doc = xmlReadMemory(data, static_cast<int>(size), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  // Replies never need a DTD; one that brings its own is refused.
  if (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    return false;
  }
  doc_ = doc;
  return true;
}

DWORD XmlReply::NodeText(const char* path, char* out, size_t size) const {
  constexpr DWORD kMissing = 11;
  if (!doc_ || !out || size == 0) return kMissing;
  xmlNodePtr node = nullptr;
  const char* p = path;
  while (*p) {
    const char* slash = std::strchr(p, '/');
    std::string name = slash ? std::string(p, slash) : std::string(p);
    xmlNodePtr child = node ? node->children : xmlDocGetRootElement(doc_);
    xmlNodePtr found = nullptr;
    for (; child && !found; child = child->next)
      if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name))
        found = child;
    if (!found) return kMissing;
    node = found;
    p = slash ? slash + 1 : p + std::strlen(p);
  }
  if (!node) return kMissing;
  xmlChar* content = xmlNodeGetContent(node);
  std::string utf8 = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  // Characters the code page lacks come as "?".
  std::string text = lst::cp::Utf8ToAnsi(utf8);
  if (text.size() >= size || text.find('\0') != std::string::npos) return kMissing;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace lst::box
