#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/port_identity.h"

namespace doraviz {

// What names one board's files among the files of several boards (a records file, a trace).
struct BoardFileLabel {
  // The adapter's serial number, made safe, with "-ifNN" for one port of a multi-port adapter;
  // empty for a port whose adapter has no serial number, or that has no adapter at all.
  std::string adapter;
  // The port's part, as PortLabels makes it: "ttyUSB0", or "ttyUSB0-2" where two ports' parts
  // would meet.
  std::string port;
};

// The label of each of `ports`, in their order. A port of a multi-port adapter (the system gives
// its interface number, and that number is not 0 or another of `ports` is on the same adapter)
// adds the interface number to the serial number: FT4ABC-if00, FT4ABC-if01.
std::vector<BoardFileLabel> BoardFileLabels(const std::vector<PortIdentity>& ports);

// The name of a board's file: "<adapter>_<port>_<type>_<YYYYMMDD-HHMMSS><extension>" for a port
// whose adapter has a serial number, so that one board's files sort together whichever socket it
// was in; otherwise RecordsFileName's "<type>_<port>_<YYYYMMDD-HHMMSS><extension>". The type is
// StatusFileTypeName's, made safe.
std::string BoardFileName(const BoardFileLabel& label, std::string_view typeName, const std::tm& at,
                          std::string_view extension = ".csv");

}  // namespace doraviz
