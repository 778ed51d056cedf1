// The exports of lstmngr.so that run the protocol settings and the converter.
#include "common/ui/wxstart.h"
#include "manager/app.h"
#include "manager/editors/converter_dialog.h"
#include "manager/editors/protocol_dialog.h"
#include "platform/wintypes.h"

// The application object is constructed before the toolkit check; when the toolkit cannot start,
// the call returns and no dialog is shown.
extern "C" LST_API void GetProtocolSettings() {
  lst::mngr::App().EnsureConstructed();
  if (!lst::ui::EnsureWx()) return;
  auto* dlg = new lst::mngr::CMNGRProtocolSettings(nullptr);
  dlg->Run();
  dlg->Destroy();
}

// Same order as GetProtocolSettings; the result is 0 when the toolkit cannot start, otherwise
// whatever the converter dialog's Run returns.
extern "C" LST_API int GetConverterSettings() {
  lst::mngr::App().EnsureConstructed();
  if (!lst::ui::EnsureWx()) return 0;
  auto* dlg = new lst::mngr::CMNGRConverter(nullptr);
  int result = dlg->Run();
  dlg->Destroy();
  return result;
}
