// The serial ports of a Linux machine: real devices from sysfs, then the virtual ports.
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include "core/platform/port_list.h"
#include "core/platform/virtual_ports.h"

namespace doraviz {

extern const bool kListsWindowsPortNames = false;

namespace {

const char kTtyClass[] = "/sys/class/tty";
const char kActiveConsoles[] = "/sys/class/tty/console/active";

std::optional<std::string> ReadFirstLine(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return std::nullopt;
  char line[128] = {};
  bool ok = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!ok) return std::nullopt;
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string DriverName(const std::string& ttyDir) {
  char target[512];
  ssize_t length = readlink((ttyDir + "/device/driver").c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  std::string path(target, static_cast<size_t>(length));
  return path.substr(path.rfind('/') + 1);
}

// The UART type the serial core reports for a port; 0 (unknown) for the placeholder ports that
// the 8250 driver registers whether or not a chip is there.
std::optional<int> UartType(const std::string& name, const std::string& ttyDir) {
  // sysfs tells without opening the port: an open raises DTR, which resets some boards.
  if (auto text = ReadFirstLine(ttyDir + "/type")) {
    try {
      return std::stoi(*text);
    } catch (...) {
      return std::nullopt;
    }
  }
  int fd = open(("/dev/" + name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  serial_struct info{};
  bool ok = ioctl(fd, TIOCGSERIAL, &info) == 0;
  close(fd);
  if (ok) return info.type;
  return std::nullopt;
}

bool IsRealSerialDevice(const std::string& name) {
  const std::string ttyDir = std::string(kTtyClass) + "/" + name;
  const std::string driver = DriverName(ttyDir);
  if (driver.empty()) return false;  // virtual consoles, ptmx, ...: no device behind them
  // Ports of the serial core (8250 and other on-board UARTs) carry a UART type; every other driver
  // (USB adapters) stands for a real device.
  const bool serialCore = driver == "serial8250" || access((ttyDir + "/type").c_str(), F_OK) == 0;
  if (!serialCore) return true;
  std::optional<int> type = UartType(name, ttyDir);
  return type && *type != 0;
}

}  // namespace

bool ListSystemPorts(std::vector<std::string>& names) {
  bool listed = true;
  std::vector<std::string> devices;
  if (DIR* dir = opendir(kTtyClass)) {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (IsRealSerialDevice(name)) devices.push_back(name);
    }
    closedir(dir);
  } else {
    listed = false;
  }
  std::sort(devices.begin(), devices.end(), NaturalNameLess);
  for (const std::string& device : devices) names.push_back("/dev/" + device);
  for (std::string& port : ListVirtualPorts()) names.push_back(std::move(port));
  return listed;
}

bool IsConsoleIn(const std::string& port, const std::string& activeFile) {
  // The same device, however it is named: /dev/ttyS0, a symlink in /dev/serial, a virtual port.
  struct stat device {};
  if (stat(port.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return false;
  const std::optional<std::string> active = ReadFirstLine(activeFile);
  if (!active) return false;
  std::istringstream names(*active);
  for (std::string name; names >> name;) {
    struct stat console {};
    if (stat(("/dev/" + name).c_str(), &console) == 0 && S_ISCHR(console.st_mode) &&
        console.st_rdev == device.st_rdev)
      return true;
  }
  return false;
}

bool IsSystemConsole(const std::string& port) {
  return IsConsoleIn(port, kActiveConsoles);
}

}  // namespace doraviz
