/*
 * Compares two port lists in two passes. The first splits the shown ports into gone and staying;
 * the second takes as arrived the listed ports that match no staying one by name or device. A name
 * that now leads to another device can therefore be in both results.
 */
#include "core/link/port_list_changes.h"

#include <set>
#include <string>

namespace doraviz {

namespace {

bool SameDevice(const PortIdentity& a, const PortIdentity& b) {
  return !a.device.empty() && a.device == b.device;
}

// An unknown device on either side is no proof of a change, so the matching name decides and the
// port stays.
bool OtherDevice(const PortIdentity& a, const PortIdentity& b) {
  return !a.device.empty() && !b.device.empty() && a.device != b.device;
}

}  // namespace

PortListChanges ComparePortList(const std::vector<PortIdentity>& shown,
                                const std::vector<PortIdentity>& listed) {
  PortListChanges changes;
  std::vector<const PortIdentity*> staying;
  for (size_t i = 0; i < shown.size(); ++i) {
    const PortIdentity* found = nullptr;
    for (const PortIdentity& port : listed)
      if (port.port == shown[i].port) found = &port;
    if (!found || OtherDevice(*found, shown[i]))
      changes.gone.push_back(i);
    else
      staying.push_back(&shown[i]);
  }
  std::vector<PortIdentity> candidates;
  for (const PortIdentity& port : listed) {
    bool shownAlready = false;
    for (const PortIdentity* stays : staying)
      shownAlready = shownAlready || stays->port == port.port || SameDevice(*stays, port);
    if (!shownAlready) candidates.push_back(port);
  }
  changes.arrived = OneNamePerDevice(std::move(candidates));
  return changes;
}

}  // namespace doraviz
