// Interface descriptions from udev's hardware database (sd-device).
#include <systemd/sd-device.h>

#include "platform/wlan/WlanBackend.h"

namespace korali::platform {
namespace {

std::string property(sd_device* device, const char* name) {
  const char* value = nullptr;
  return sd_device_get_property_value(device, name, &value) >= 0 && value ? value : "";
}

}  // namespace

std::string hardwareDescription(const std::string& interfaceName) {
  sd_device* device = nullptr;
  if (interfaceName.empty() || sd_device_new_from_subsystem_sysname(&device, "net", interfaceName.c_str()) < 0)
    return {};
  const std::string vendor = property(device, "ID_VENDOR_FROM_DATABASE");
  const std::string model = property(device, "ID_MODEL_FROM_DATABASE");
  sd_device_unref(device);
  if (model.empty()) return {};  // a vendor alone says less than the interface and its driver
  return vendor.empty() ? model : vendor + " " + model;
}

}  // namespace korali::platform
