#include "discovery/ui_text.h"

#include <wx/filename.h>
#include <wx/html/helpctrl.h>

#include "discovery/frame.h"
#include "platform/env.h"

namespace lst::seek {

void ShowDiscoveryHelp(std::unique_ptr<wxHtmlHelpController>& help, wxWindow* owner, int caller,
                       const SeekLanguage& lang, int context) {
  int id = ModuleMode(caller) ? LDDM::GetDiscoveryModule()->GenericResIDs.GetID("HELP") : 168;
  std::string file = lang.Text(id);
  if (file.empty()) return;
  std::string path = JoinPath(LibraryFolder(), file);
  if (!FileExists(path)) return;
  if (!help) {
    help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, owner);
    if (!help->AddBook(wxFileName(Wx(path)))) {
      help.reset();
      return;
    }
  }
  help->Display(context);
}

}  // namespace lst::seek
