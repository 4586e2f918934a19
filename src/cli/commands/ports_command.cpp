// ports: the serial ports as the program lists them, one per line; with --long what the system
// knows of each one's device, in columns.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/listed_ports.h"
#include "core/text/byte_text.h"

namespace doraviz::cli {

namespace {

// A device's own words on the terminal: a control byte in its strings would move the cursor.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text.empty() ? "-" : text;
}

// One row of the long listing: the port, then what is known of its adapter, "-" for what is not.
std::vector<std::string> LongRow(const PortIdentity& port) {
  std::string ids, serial;
  if (port.usb) {
    ids = UsbIdsText(*port.usb);
    serial = port.usb->serialNumber;
  }
  return {port.port, Printable(ids), Printable(serial), Printable(port.description),
          Printable(port.byIdName)};
}

// The rows in columns two blanks apart, counted in characters; the last one as long as it is.
void PrintColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Utf8Length(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - Utf8Length(row[i]) + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
  }
}

int RunPorts(Environment& env, const CommandArgs& words) {
  const std::optional<SplitArgs> split = SplitCommandArgs(words, 0, {{"--long"}});
  if (!split) return kUsage;
  const std::optional<std::vector<std::string>> ports = ListedPorts(env);
  if (!ports) {
    if (JsonWanted())
      PrintJson(
          JsonWriter().beginObject().member("command", "ports").key("ports").null().endObject());
    return kFailure;
  }
  // Under --json the list is the document's alone, with what is known of each port's adapter
  // (--long changes nothing there).
  if (JsonWanted()) {
    JsonWriter json;
    json.beginObject().member("command", "ports").key("ports").beginArray();
    for (const PortIdentity& port : env.serial.identifyPorts(*ports)) {
      json.beginObject().member("port", port.port);
      WriteAdapterMember(json, &port);
      json.endObject();
    }
    PrintJson(json.endArray().endObject());
    return kSuccess;
  }
  if (!split->has("--long")) {
    for (const std::string& port : *ports) std::printf("%s\n", port.c_str());
    return kSuccess;
  }
  std::vector<std::vector<std::string>> rows = {
      {"PORT", "VID:PID", "SERIAL", "DESCRIPTION", "BY-ID"}};
  for (const PortIdentity& port : env.serial.identifyPorts(*ports)) rows.push_back(LongRow(port));
  PrintColumns(rows);
  return kSuccess;
}

}  // namespace

extern const Command kPortsCommand{
    "ports", "ports [--long]               serial ports as the program lists them", RunPorts};

}  // namespace doraviz::cli
