#include "manager/editors/xml_reader.h"

#include <libxml/parser.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/codepage.h"
#include "platform/memblock.h"

namespace lst::mngr {
namespace {

// No network, no DTD loading, no entity substitution, no messages on stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Pre-order walk of top and its descendants; visit(node) returns whether to go
// below node.  Entity references are never entered.
template <typename Visit>
void Walk(xmlNode* top, Visit visit) {
  xmlNode* n = top;
  while (n != nullptr) {
    if (visit(n) && n->type != XML_ENTITY_REF_NODE && n->children != nullptr) {
      n = n->children;
      continue;
    }
    while (n != top && n->next == nullptr) n = n->parent;
    if (n == top) break;
    n = n->next;
  }
}

bool IsBlankText(const xmlNode* n) {
  if (n->type != XML_TEXT_NODE || n->content == nullptr) return false;
  for (const xmlChar* p = n->content; *p != 0; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

// Whitespace-only text nodes go, as in a document loaded without preserving
// white space.
void DropBlankText(xmlNode* root) {
  std::vector<xmlNode*> blanks;
  Walk(root, [&](xmlNode* n) {
    if (IsBlankText(n)) blanks.push_back(n);
    return n->type == XML_ELEMENT_NODE;
  });
  for (xmlNode* n : blanks) {
    xmlUnlinkNode(n);
    xmlFreeNode(n);
  }
}

bool NameIs(const xmlNode* n, const char* name) {
  if (n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
  if (n->ns == nullptr || n->ns->prefix == nullptr)
    return std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
  return NodeName(n) == name;
}

void AppendText(const xmlNode* n, std::string& out) {
  for (; n != nullptr; n = n->next) {
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content != nullptr)
      out += reinterpret_cast<const char*>(n->content);
  }
}

}  // namespace

std::string NodeName(const xmlNode* n) {
  if (n == nullptr || n->name == nullptr) return {};
  std::string name = reinterpret_cast<const char*>(n->name);
  if (n->type == XML_ELEMENT_NODE && n->ns != nullptr && n->ns->prefix != nullptr)
    name = reinterpret_cast<const char*>(n->ns->prefix) + (":" + name);
  return name;
}

std::string NodeText(const xmlNode* node) {
  std::string text;
  if (node == nullptr) return text;
  Walk(const_cast<xmlNode*>(node), [&](xmlNode* n) {
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content != nullptr)
      text += reinterpret_cast<const char*>(n->content);
    return n->type == XML_ELEMENT_NODE;
  });
  return text;
}

xmlNode* FirstElement(const xmlNode* node) {
  if (node == nullptr || node->type == XML_ENTITY_REF_NODE) return nullptr;
  for (xmlNode* c = node->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

xmlNode* NextElement(const xmlNode* node) {
  for (xmlNode* c = node->next; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

bool AttributeText(const xmlNode* node, const char* name, std::string* value) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->name == nullptr || std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0)
      continue;
    value->clear();
    AppendText(a->children, *value);
    return true;
  }
  return false;
}

int32_t ParseDecimal(const char* p) {
  if (p == nullptr) return 0;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t v = 0;
  constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < kCap) v = v * 10 + (*p - '0');
  if (v > kCap) v = kCap;
  v = negative ? -v : v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

std::string ToAnsi(const std::string& utf8) { return cp::Utf8ToAnsi(utf8); }

CXml::CXml(const char* bytes, size_t size) { Load(bytes, size); }

CXml::CXml(const char* path) {
  std::string bytes;
  if (path != nullptr && path[0] != '\0') {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Load(bytes.data(), bytes.size());
}

CXml::CXml(HGLOBAL block) {
  const char* bytes = block != nullptr ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  Load(bytes, bytes != nullptr ? GlobalSize(block) : 0);
  if (bytes != nullptr) GlobalUnlock(block);
}

void CXml::Load(const char* bytes, size_t size) {
  xmlInitParser();
  xmlParserCtxt* ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw XML_Exception{};
  if (bytes != nullptr && size > 0 && size <= static_cast<size_t>(std::numeric_limits<int>::max()))
    document_ = xmlCtxtReadMemory(ctxt, bytes, static_cast<int>(size), nullptr, nullptr,
                                  kParseOptions);
  xmlFreeParserCtxt(ctxt);
  root_ = document_ != nullptr ? xmlDocGetRootElement(document_) : nullptr;
  loaded_ = root_ != nullptr;
  if (loaded_) DropBlankText(root_);
}

CXml::~CXml() {
  loaded_ = false;
  node_ = nullptr;
  nodeList_.clear();
  root_ = nullptr;
  if (document_ != nullptr) xmlFreeDoc(document_);
}

std::vector<xmlNode*> CXml::ElementsByName(const char* name) const {
  std::vector<xmlNode*> found;
  if (root_ == nullptr || name == nullptr) return found;
  Walk(root_, [&](xmlNode* n) {
    if (n != root_ && NameIs(n, name)) found.push_back(n);
    return n->type == XML_ELEMENT_NODE;
  });
  return found;
}

int32_t CXml::GetElementValue(const char*, const char* name) {
  if (root_ == nullptr || name == nullptr) return elementValue_;
  Walk(root_, [&](xmlNode* n) {
    if (NameIs(n, name)) {
      elementValue_ = ParseDecimal(NodeText(n));
      return false;
    }
    return n->type == XML_ELEMENT_NODE;
  });
  return elementValue_;
}

int32_t CXml::GetAttributeValue(const char* name) {
  nodeList_ = ElementsByName(name);
  std::string text;
  for (xmlNode* n : nodeList_) {
    node_ = n;
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      text.clear();
      AppendText(a->children, text);
      attributeValue_ = ParseDecimal(text);
    }
  }
  return attributeValue_;
}

int32_t CXml::GetChildCount(const char* name) {
  nodeList_ = ElementsByName(name);
  if (nodeList_.empty()) return 0;
  node_ = nodeList_.back();
  int32_t count = 0;
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) ++count;
  return count;
}

// The exports' remembered path: kept whole, forgotten when the library loads.
namespace {
std::string g_configPath;

template <typename Query>
int Ask(Query query) {
  try {
    CXml xml(g_configPath.c_str());
    return xml.IsLoaded() ? query(xml) : 0;
  } catch (const XML_Exception&) {
    return 0;
  }
}
}  // namespace

void ResetXmlConfigPath() { g_configPath.clear(); }

int OpenXmlFile(const char* path) {
  g_configPath = path != nullptr ? path : "";
  return Ask([](CXml&) { return 1; });
}

int GetXmlVal(const char* section, const char* name) {
  return Ask([&](CXml& xml) { return xml.GetElementValue(section, name); });
}

int GetXmlAttrVal(const char* name) {
  return Ask([&](CXml& xml) { return xml.GetAttributeValue(name); });
}

}  // namespace lst::mngr
