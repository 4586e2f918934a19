/*
 * Makes file names that tell the boards of one run apart. The labels are worked out over the whole
 * list of ports, because both the interface suffix and the port part depend on the other ports; a
 * file name is then put together from one label, the type and the time.
 */
#include "core/retrieval/board_file_names.h"

#include <cstdio>

#include "core/retrieval/records_file_name.h"

namespace doraviz {

namespace {

bool SameAdapter(const UsbAdapter& a, const UsbAdapter& b) {
  return a.vendorId == b.vendorId && a.productId == b.productId && a.serialNumber == b.serialNumber;
}

// The adapter part of the port at `index` of `ports`; empty without a serial number.
std::string AdapterPart(const std::vector<PortIdentity>& ports, size_t index) {
  const std::optional<UsbAdapter>& usb = ports[index].usb;
  if (!usb || usb->serialNumber.empty()) return {};
  std::string part = SafeFileNamePart(usb->serialNumber);
  if (!usb->interfaceNumber) return part;
  // A single-port adapter's one port is its interface 0: the number would tell nothing.
  bool multiPort = *usb->interfaceNumber != 0;
  // Interface 0 gets its suffix only if another listed port shares the adapter: alone it stays
  // FT4ABC, beside interface 1 it becomes FT4ABC-if00.
  for (size_t other = 0; other < ports.size() && !multiPort; ++other)
    multiPort = other != index && ports[other].usb && SameAdapter(*ports[other].usb, *usb);
  if (!multiPort) return part;
  char number[16];
  std::snprintf(number, sizeof number, "-if%02d", *usb->interfaceNumber);
  return part + number;
}

}  // namespace

std::vector<BoardFileLabel> BoardFileLabels(const std::vector<PortIdentity>& ports) {
  const std::vector<std::string> portParts = PortLabels(PortNames(ports));
  std::vector<BoardFileLabel> labels;
  labels.reserve(ports.size());
  for (size_t i = 0; i < ports.size(); ++i) labels.push_back({AdapterPart(ports, i), portParts[i]});
  return labels;
}

std::string BoardFileName(const BoardFileLabel& label, std::string_view typeName, const std::tm& at,
                          std::string_view extension) {
  if (label.adapter.empty()) return RecordsFileName(typeName, label.port, at, extension);
  // BoardFileLabels has already made the adapter and port parts safe, so only the type still needs
  // it.
  return label.adapter + "_" + label.port + "_" + SafeFileNamePart(typeName) + "_" +
         FileTimeStamp(at) + std::string(extension);
}

}  // namespace doraviz
