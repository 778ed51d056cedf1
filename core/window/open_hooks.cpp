// Steps of the book opening that other parts of the window fill in.
#include "core/window/lst_dialog.h"

namespace lst::core {

// After a failed device download the user may choose another device.
void CLSTDialog::ChooseDeviceAfterFailedDownload() { OnDeviceSetting(); }

}  // namespace lst::core
