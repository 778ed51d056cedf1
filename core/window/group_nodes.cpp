#include <wx/treectrl.h>

#include "core/window/lst_dialog.h"

namespace lst::core {

// The group nodes of a book come from its group file once the list filling
// reads groups; until then a groups folder stays empty.
void CLSTDialog::AddGroupNodes(const wxTreeItemId&, const std::string&) {}

}  // namespace lst::core
