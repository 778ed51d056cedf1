// LoadXML: the XML form of the module file, read with libxml2 (no network, no
// DTD, no entity expansion).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cstdlib>
#include <memory>

#include "discovery/lddm/module.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace LDDM {

namespace {

// kLoadFailed is shown when parsing fails or the document has a DTD; kWalkFailed is shown when the
// walk throws.
constexpr const char* kLoadFailed =
    "Failed to load the document from XML file. Error with load of DOM Document.";
constexpr const char* kWalkFailed =
    "Failed to get the data from the XML document. GetAllNodesAndPopulateData() failed.";

// WalkError is an empty type that the helpers throw whenever a required element or attribute is
// missing or out of place. LoadXML catches it and returns 1.
struct WalkError {};

// Names are compared without regard to case. A null or non-element node gives false, so callers
// can pass the result of xmlDocGetRootElement without checking it first.
bool Named(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && strcasecmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Collects only the direct element children, in document order, and skips text and comment nodes.
// Index 0 is therefore the first child element.
std::vector<const xmlNode*> Elements(const xmlNode* parent) {
  std::vector<const xmlNode*> list;
  for (const xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) list.push_back(c);
  return list;
}

// The attribute's value in the ANSI code page; throws when it is missing.
std::string Attr(const xmlNode* n, const char* name) {
  // The first attribute whose name matches, ignoring case, is used. Entity references in the value
  // are substituted, a null value becomes empty text, and the result is converted from UTF-8.
  for (const xmlAttr* a = n->properties; a; a = a->next) {
    if (strcasecmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    std::string text = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return lst::cp::Utf8ToAnsi(text);
  }
  throw WalkError{};
}

// atoi stops at the first character that is not a digit, so "12abc" gives 12 and "x" gives 0.
int32_t Number(const std::string& text) { return static_cast<int32_t>(std::atoi(text.c_str())); }
// Only "TRUE" in any case gives 1; "yes" and "1" give 0.
uint8_t TrueFlag(const std::string& text) { return strcasecmp(text.c_str(), "TRUE") == 0 ? 1 : 0; }

void ReadResIDs(const xmlNode* parent, CResIDs& ids) {
  // Every child element is read whatever its name, and each one must have both an ID and a Val
  // attribute.
  for (const xmlNode* e : Elements(parent)) ids.SetID(Attr(e, "ID"), Number(Attr(e, "Val")));
}

// Every attribute read here is required. The product stays owned by the unique_ptr until Add, so a
// throw part way through frees it and nothing partial is added. The lists are split on ':', so
// "A:B" gives {"A","B"}.
void ReadProduct(const xmlNode* n, CDiscoveryModule& module) {
  auto p = std::make_unique<COID>(&module);
  p->ID = Attr(n, "ID");
  p->ModelType = Number(Attr(n, "ModelType"));
  StringPieces drivers = SplitString(Attr(n, "DriverTypes"), ':');
  p->DriverTypes.assign(drivers.begin(), drivers.end());
  StringPieces supported = SplitString(Attr(n, "SupportedDriversResIDs"), ':');
  p->SupportedDriversResIDs.assign(supported.begin(), supported.end());
  p->Enabled = TrueFlag(Attr(n, "Enabled"));
  p->DefChecked = TrueFlag(Attr(n, "DefChecked"));
  p->Checked = TrueFlag(Attr(n, "Checked"));
  p->Found = TrueFlag(Attr(n, "Found"));
  p->Priority = Number(Attr(n, "Priority"));
  p->Family = Number(Attr(n, "Family"));
  p->Key = Attr(n, "Key");
  std::vector<const xmlNode*> children = Elements(n);
  // SpecificResIDs must be the first child element. Any later children are ignored.
  if (children.empty() || !Named(children[0], "SpecificResIDs")) throw WalkError{};
  ReadResIDs(children[0], p->SpecificResIDs);
  module.Products->Add(std::move(p));
}

// The root must be DISCOVERY and its first child element must be Module; other top-level elements
// are ignored. Module's children are handled by name and unknown ones are skipped. A repeated
// section is read again, so products keep being appended.
void Walk(const xmlNode* root, CDiscoveryModule& module) {
  if (!Named(root, "DISCOVERY")) throw WalkError{};
  std::vector<const xmlNode*> top = Elements(root);
  if (top.empty() || !Named(top[0], "Module")) throw WalkError{};
  const xmlNode* m = top[0];
  module.Key = Attr(m, "Key");
  for (const xmlNode* c : Elements(m)) {
    if (Named(c, "GenericResIDs")) {
      ReadResIDs(c, module.GenericResIDs);
    } else if (Named(c, "TYPEx64bit")) {
      for (const xmlNode* l : Elements(c)) {
        if (!Named(l, "LangDLLPath64")) continue;
        // Only the first child node of LangDLLPath64 is read, and it must be text or CDATA, so an
        // empty element throws. The break means only the first LangDLLPath64 in each TYPEx64bit is
        // used.
        const xmlNode* t = l->children;
        if (!t || (t->type != XML_TEXT_NODE && t->type != XML_CDATA_SECTION_NODE) || !t->content)
          throw WalkError{};
        module.m_strLangDLLPath64 =
            lst::cp::Utf8ToAnsi(reinterpret_cast<const char*>(t->content));
        break;
      }
    } else if (Named(c, "Products")) {
      for (const xmlNode* p : Elements(c)) ReadProduct(p, module);
    } else if (Named(c, "Checks")) {
      for (const xmlNode* e : Elements(c)) module.Checks.SetValue(Attr(e, "ID"), Attr(e, "Val"));
    }
  }
}

}  // namespace

// Returns 0 on success, or 1 after showing a message box. Values already stored in the module
// before a throw are kept. The parse flags block network access, drop whitespace-only text nodes
// and silence libxml2's error and warning output.
int CDiscoveryModule::LoadXML(const std::string& path) {
  // The xmlFreeDoc deleter frees the document on every way out of the function, including the
  // exception path.
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                             XML_PARSE_NOWARNING),
      xmlFreeDoc);
  // A document type declaration is refused: nothing of a DTD is loaded or expanded.
  if (!doc || doc->intSubset || doc->extSubset) {
    MessageBox(nullptr, kLoadFailed, "", MB_OK);
    return 1;
  }
  try {
    Walk(xmlDocGetRootElement(doc.get()), *this);
    return 0;
  } catch (...) {
    MessageBox(nullptr, kWalkFailed, "", MB_OK);
    return 1;
  }
}

}  // namespace LDDM
