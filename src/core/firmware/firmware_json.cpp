/*
 * Writes a firmware image and its version check as members of a JSON object that the caller opens
 * and closes. Both writers put out the same top-level keys with or without data, null standing for
 * what is missing.
 */
#include "core/firmware/firmware_json.h"

#include <string_view>

#include "core/receipt/sha256.h"

namespace doraviz {

void WriteFirmwareImageMembers(JsonWriter& json, const std::string& path,
                               const FirmwareImage* image) {
  json.member("image", path);
  if (!image) {
    json.key("image_bytes").null().key("image_sha256").null().key("checksum_ok").null();
    return;
  }
  // A view, not a copy: it is valid only while the image's bytes stay unchanged.
  const std::string_view bytes(reinterpret_cast<const char*>(image->bytes.data()),
                               image->bytes.size());
  // False is possible here, since ReadFirmwareImage also returns an image whose bad checksum the
  // operator accepted.
  json.member("image_bytes", static_cast<int64_t>(bytes.size()))
      .member("image_sha256", Sha256Hex(bytes))
      .member("checksum_ok", image->checksum == 0);
}

namespace {

const char* CheckOutcomeWord(FirmwareCheckOutcome outcome) {
  switch (outcome) {
    case FirmwareCheckOutcome::kNewVersion:
      return "new-version";
    case FirmwareCheckOutcome::kSameVersion:
      return "same-version";
    case FirmwareCheckOutcome::kNoAnswer:
      return "no-answer";
    case FirmwareCheckOutcome::kUnknownBefore:
      return "unknown-before";
    case FirmwareCheckOutcome::kStopped:
      // Leaves the switch for the shared return, which also covers a value outside the enum.
      break;
  }
  return "stopped";
}

void NumberOrNull(JsonWriter& json, std::string_view name, const std::optional<int32_t>& value) {
  json.key(name);
  if (value)
    json.number(*value);
  else
    json.null();
}

}  // namespace

void WriteFirmwareCheckMembers(JsonWriter& json, const FirmwareCheck* check) {
  json.key("version_check");
  if (!check) {
    json.null();
    return;
  }
  json.beginObject().member("outcome", CheckOutcomeWord(check->outcome));
  // Goes into the object opened above, as the raw number: version 1.04 is written as 104.
  NumberOrNull(json, "version_before", check->versionBefore);
  NumberOrNull(json, "version_after", check->versionAfter);
  json.member("queries", static_cast<int64_t>(check->queries))
      .member("waited_ms", static_cast<int64_t>(check->waited.count()))
      .endObject();
}

}  // namespace doraviz
