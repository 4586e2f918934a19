#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace doraviz::sim {

// What a simulated board holds and how it answers, faults included. Every field has a sound
// default, so a test states only what it is about.
struct BoardConfig {
  // Status ("b#").
  std::string typeName = "1Q";
  int32_t versionCode = 104;
  int32_t recordCapacity = 4000;
  bool framedStatus = false;  // '%', two bytes, the fields, one final byte
  std::string statusTrailer;  // appended to a plain status reply, e.g. "\r\n"

  // Probe ("a#"): 'e', or '%' followed by probeExtra.
  char probeAnswer = 'e';
  std::string probeExtra = "1Q";

  // Records ("c#", "d#").
  std::string headerPrefix = "%c:";  // the three bytes before the header text
  std::string header = "Nr,Date,Time,Species,Count";
  std::string headerSuffix;  // sent after the closing '#', at most one byte in practice
  std::chrono::milliseconds headerTextPause{0};  // quiet time after the three bytes
  std::vector<std::string> records;              // each record's text; sent as text + "\r\n"
  // The record text goes out in bursts of this many bytes with a quiet time between them, the
  // way a board pauses while it reads its memory; 0 sends it all at once.
  size_t recordBurstBytes = 0;
  std::chrono::milliseconds recordBurstPause{0};
  // The record count the status reports; the number of records when unset.
  std::optional<int32_t> reportedRecordCount;

  // Species download ("f"): the bytes the board answers each step with.
  std::string speciesHandshake = "#";
  // Firmware loader ("%h,1,<baud>#", the trigger, load command, size, image, burn).
  std::string loaderReply = "%h:OK";  // the answer to the download command
  std::string loaderPrompt = "#";     // after the trigger and after the image
  std::string sizePrompt = "SZ?";     // after the load command, up to 3 bytes
  int32_t versionAfterBurn = 200;     // the version the status reports after a good burn
  // How the board comes back after the burn command: after `bootTime` off the line (it takes
  // and sends nothing meanwhile), with the new firmware; with its old one when the burn did not
  // take; or never.
  enum class AfterBurn { kNewFirmware, kOldFirmware, kNeverBack };
  std::chrono::milliseconds bootTime{0};
  AfterBurn afterBurn = AfterBurn::kNewFirmware;

  // Faults.
  std::chrono::milliseconds replyDelay{0};  // quiet time before every answer
  std::set<std::string> silentTo;           // commands the board does not answer ("a#", "f", ...)
  std::map<std::string, std::string> rawReplies;  // command -> bytes sent instead of its answer
  std::optional<size_t> hangUpAfterBytesSent;     // unplugged after sending this many bytes in all
  // The species download falls silent after this many handshakes (1: it answers "f" only).
  std::optional<int> speciesHandshakeLimit;
  std::optional<size_t> hangUpAfterImageBytes;  // unplugged after taking this many image bytes

  int32_t recordCount() const {
    return reportedRecordCount ? *reportedRecordCount : static_cast<int32_t>(records.size());
  }
};

// Records "0,2026-06-01,00:00:00,SP000,1" ... numbered from 0 as the board numbers them, about 30
// bytes each; a record shorter than `width` gets a last field of 'n's that makes it `width` bytes.
std::vector<std::string> MakeRecords(int count, size_t width = 0);

}  // namespace doraviz::sim
