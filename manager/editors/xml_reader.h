// CXml: the XML reader of the configuration file and of downloaded books, on
// libxml2.  Never reads the network, loads no DTD and substitutes no entity;
// whitespace-only text nodes are dropped, so child counts see only content.
#pragma once
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace lst::mngr {

// Thrown by the constructors when no document object can be made.
struct XML_Exception {};

class CXml {
 public:
  // Loads the file at path.
  explicit CXml(const char* path);
  // Loads the whole document held in the memory block; the block stays the
  // caller's.
  explicit CXml(HGLOBAL block);
  // Loads a document from bytes (what the two forms above come to).
  CXml(const char* bytes, size_t size);
  ~CXml();
  CXml(const CXml&) = delete;
  CXml& operator=(const CXml&) = delete;

  bool IsLoaded() const { return loaded_; }
  // The decimal value of the text of the last element named name (section
  // ignored); the previous value when there is none.
  int32_t GetElementValue(const char* section, const char* name);
  // The value of the last attribute of the last element named name that has
  // attributes; 0 when none has any.
  int32_t GetAttributeValue(const char* name);
  // Child nodes of the last element named name below the root; 0 when none.
  int32_t GetChildCount(const char* name);

  xmlNode* Root() const { return root_; }
  // Elements named name below the root, in document order.
  std::vector<xmlNode*> ElementsByName(const char* name) const;

 private:
  void Load(const char* bytes, size_t size);

  xmlDoc* document_ = nullptr;
  xmlNode* root_ = nullptr;
  std::vector<xmlNode*> nodeList_;
  xmlNode* node_ = nullptr;
  bool loaded_ = false;
  int32_t elementValue_ = 0;
  int32_t attributeValue_ = 0;
};

// The element's qualified name as the document spells it ("prefix:name").
std::string NodeName(const xmlNode* node);
// Text and CDATA below node, in document order; entity references are not read.
std::string NodeText(const xmlNode* node);
// The first element child of node, and the element after node among its siblings.
xmlNode* FirstElement(const xmlNode* node);
xmlNode* NextElement(const xmlNode* node);
// An attribute's value (without entity expansion), or null when it is absent.
bool AttributeText(const xmlNode* node, const char* name, std::string* value);

// atoi: blanks skipped, an optional sign, the digits up to the first other
// character; clamped to the int32 range; 0 without digits.
int32_t ParseDecimal(const char* text);
inline int32_t ParseDecimal(const std::string& text) { return ParseDecimal(text.c_str()); }

// UTF-8 text into the ANSI code page (a character it lacks becomes "?").
std::string ToAnsi(const std::string& utf8);

// The exports' logic: the remembered path (reset when the library loads) and the
// three queries.
void ResetXmlConfigPath();
int OpenXmlFile(const char* path);
int GetXmlVal(const char* section, const char* name);
int GetXmlAttrVal(const char* name);

}  // namespace lst::mngr
