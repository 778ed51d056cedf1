// The controller model type of a device, from its sysObjectID.
#pragma once
#include <functional>
#include <string>

namespace lst::seek {

// Classification of a sysObjectID reply (null: no reply); modelText reads the
// controller's model text when it is asked for.
int ClassifyController(const char* reply, const std::function<std::string()>& modelText);

// Asks the device (SNMP GET of the sysObjectID, time-out 3, default community).
int GetControllerModelType(const char* address);

}  // namespace lst::seek
