// The parse runner: the XML of a downloaded book is parsed on a worker thread
// while the calling thread shows the progress dialog and keeps pumping events.
#pragma once
#include <string>

#include "faxbook/progress_dialog.h"
#include "manager/editors/xml_reader.h"
#include "platform/wintypes.h"

namespace lst::mngr {

// The download progress dialog (modeless): its Cancel and its close box set the
// cancel flag that the worker reads.
class CDownloadProgress : public faxbook::CFXSNMPDownload {
 public:
  using CFXSNMPDownload::CFXSNMPDownload;
};

// fnGetAddrBook: 0 nothing written (or the XML did not load), 1 the contact list,
// 2 both lists, 3 neither after the group stage.  A block selects the box parser,
// else path names the backup file, which is deleted on every path.  The tags are
// not used.
int GetAddrBook(const char* path, const char* contactTag, const char* groupTag,
                const char* memberTag, HGLOBAL xml);

// Runs the parser of the loaded document (the box parser when box) behind the
// dialog; the lists go to folder.  0 when the dialog or the thread cannot be made.
int RunAddressBookParse(CXml* document, bool box, const std::string& folder);

}  // namespace lst::mngr
