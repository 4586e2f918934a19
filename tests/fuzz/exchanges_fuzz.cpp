// The board exchanges (status query, probe, record upload, species download, firmware update)
// against ports whose every outcome comes from the input. The first byte picks the exchange, the
// second its settings; what follows sets the exchange's own input and then scripts the port.
// Whatever the board does, the exchange ends, releases every port it opened, and never reads or
// writes outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/firmware/firmware_update.h"
#include "core/probe/probe_boards.h"
#include "core/retrieval/upload.h"
#include "core/species/species_download.h"
#include "core/status/status_line_fields.h"
#include "core/status/status_query.h"
#include "fuzz_input.h"
#include "scratch_folder.h"
#include "scripted_port.h"

namespace {

using namespace doraviz;

// Answers the firmware's question as the input says, and takes every message without a word.
class ScriptedReporter final : public Reporter {
 public:
  explicit ScriptedReporter(bool yes) : yes_(yes) {}
  void showMessage(MessageKind, const std::string&, const std::string&) override {}
  bool askYesNo(const std::string&, const std::string&) override { return yes_; }

 private:
  bool yes_;
};

void StatusQuery(Environment& env) {
  if (std::optional<StatusAnswer> answer = AskBoardStatus(env, "ttyF0")) {
    StatusLineFields fields;
    ParseStatusLine(answer->line, fields);
  }
}

void Probe(Environment& env) {
  std::string log;
  std::vector<std::string> found;
  ProbeBoards(env, log, found);
}

void Upload(Environment& env, Reporter& reporter, fuzz::FuzzInput& input) {
  const auto progressHigh = static_cast<int32_t>(input.word());
  const std::string path = fuzz::ProcessFolder() + "/records.csv";
  std::optional<UploadJob> job = PrepareUpload(env, "ttyF0", path, progressHigh, reporter);
  if (job) UploadThreadProc(std::move(*job), reporter, env.clock);
}

// A table of up to 26 entries of any bytes; the board must never get a line end inside one.
void SpeciesDownload(Environment& env, Reporter& reporter, fuzz::FuzzInput& input,
                     const fuzz::ScriptedSerialSystem& serial) {
  std::vector<ShortcutEntry> table(input.byte() % (kShortcutTableSize + 1));
  for (size_t i = 0; i < table.size(); ++i) {
    table[i].position = static_cast<int32_t>(i);
    table[i].code = input.bytes(input.byte() % 8);
    table[i].name = input.bytes(input.byte() % 32);
  }
  std::string port = "ttyF0";
  if (DownloadSpeciesTable(env, port, table, reporter)) {
    // "f", "1\n", the count line, then one line per entry.
    size_t lineEnds = 0;
    for (char c : serial.sent()) lineEnds += c == '\n';
    if (lineEnds != 2 + table.size()) std::abort();
  }
}

void Firmware(Environment& env, Reporter& reporter, fuzz::FuzzInput& input) {
  const std::string image = input.bytes(input.word() % 1100);
  const std::string path = fuzz::WriteScratchFile("image.eeprom", image);
  std::string portName = "ttyF0";
  const std::optional<FirmwareImage> read = ReadFirmwareImage(reporter, path);
  if (!read) return;
  PortHandle port =
      OpenFirmwarePort(env, reporter, portName, static_cast<int32_t>(read->bytes.size()));
  if (!port) return;
  LinkLogText log;
  FirmwareThreadProc(*read, port, env, reporter, log);
  if (port) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t exchange = input.byte();
  const uint8_t settings = input.byte();
  sim::VirtualClock clock;
  std::vector<std::string> names;
  for (int i = 0; i < settings % 4; ++i) names.push_back("ttyF" + std::to_string(i));
  fuzz::ScriptedSerialSystem serial(input, clock, names, (settings & 0x10) != 0);
  const StopRequest noStop;
  Environment env{serial, clock, noStop};
  ScriptedReporter reporter((settings & 0x20) != 0);

  switch (exchange % 5) {
    case 0:
      StatusQuery(env);
      break;
    case 1:
      Probe(env);
      break;
    case 2:
      Upload(env, reporter, input);
      break;
    case 3:
      SpeciesDownload(env, reporter, input, serial);
      break;
    case 4:
      Firmware(env, reporter, input);
      break;
  }
  if (serial.openPorts() != 0) std::abort();
  return 0;
}
