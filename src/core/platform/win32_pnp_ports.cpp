// What Windows Plug and Play says of the ports class: each device's COM name, friendly name and
// maker, and the instance ids of the device and of those above it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they build on.
#include <cfgmgr32.h>
#include <setupapi.h>

#include <vector>

#include "core/platform/pnp_port_identity.h"
#include "core/platform/port_list.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

namespace {

// The setup class of serial and parallel ports ("Ports").
const GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Up to the first zero, and never past the buffer: data stored without its terminator still ends.
std::string WideUpToZero(const std::vector<wchar_t>& text) {
  std::wstring wide;
  for (wchar_t c : text) {
    if (c == L'\0') break;
    wide.push_back(c);
  }
  return WideToUtf8(wide);
}

std::string TextProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD type = 0, needed = 0;
  SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &needed);
  if (needed == 0 || needed > 4096) return {};
  std::vector<wchar_t> text(needed / sizeof(wchar_t) + 1, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(
          set, &device, property, &type, reinterpret_cast<BYTE*>(text.data()),
          static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t)), nullptr) ||
      type != REG_SZ)
    return {};
  return WideUpToZero(text);
}

// The PortName value of the device's own key: the name SERIALCOMM lists it under.
std::string PortName(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE || key == nullptr) return {};
  std::vector<wchar_t> name(64, L'\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>((name.size() - 1) * sizeof(wchar_t));
  const LONG status = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                       reinterpret_cast<BYTE*>(name.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return WideUpToZero(name);
}

// The instance ids of the device and of the devices above it, nearest first, up to the root.
std::vector<std::string> InstanceIds(DEVINST device) {
  std::vector<std::string> ids;
  for (int level = 0; level < 8; ++level) {
    std::vector<wchar_t> id(MAX_DEVICE_ID_LEN + 1, L'\0');
    if (CM_Get_Device_IDW(device, id.data(), MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) break;
    ids.push_back(WideUpToZero(id));
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, device, 0) != CR_SUCCESS) break;
    device = parent;
  }
  return ids;
}

}  // namespace

std::vector<PnpPort> ListPnpPorts() {
  std::vector<PnpPort> ports;
  HDEVINFO set = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return ports;
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) break;  // no more devices
    PnpPort port;
    port.portName = PortName(set, device);
    if (port.portName.empty()) continue;  // a parallel port, or a port without a COM name
    port.friendlyName = TextProperty(set, device, SPDRP_FRIENDLYNAME);
    port.manufacturer = TextProperty(set, device, SPDRP_MFG);
    port.instanceIds = InstanceIds(device.DevInst);
    ports.push_back(std::move(port));
  }
  SetupDiDestroyDeviceInfoList(set);
  return ports;
}

std::vector<PortIdentity> IdentifySystemPorts(const std::vector<std::string>& ports) {
  return IdentitiesFromPnp(ports, ListPnpPorts());
}

}  // namespace doraviz
