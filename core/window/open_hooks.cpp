// Steps of the book opening that other parts of the window fill in.
#include "core/window/lst_dialog.h"

namespace lst::core {

// The destination lists follow the contact list once they exist.
void CLSTDialog::RebuildDestinationLists() {}

// The device choice is offered here once the device commands exist.
void CLSTDialog::ChooseDeviceAfterFailedDownload() {}

}  // namespace lst::core
