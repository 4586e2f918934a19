/*
 * Writes one board's part of a JSON report: its port, its adapter, what its status reply said and
 * how the operation ended. WriteBoardMembers begins the object's members and calls
 * WriteAdapterMember; WriteOutcomeMembers adds the result. All of them write into an object the
 * caller has already begun and must end. What is unknown is written as null under its usual key,
 * so the set of board members stays the same.
 */
#include "core/receipt/board_json.h"

namespace doraviz {

const char* BoardOutcomeWord(BoardOutcome outcome) {
  switch (outcome) {
    case BoardOutcome::Ok:
      return "ok";
    case BoardOutcome::Failed:
      return "failed";
    case BoardOutcome::Stopped:
      return "stopped";
    case BoardOutcome::Unopened:
      return "unopened";
    case BoardOutcome::NoBoard:
      return "no-board";
  }
  // Reached only by a value outside the enum, which then reads as a failure.
  return "failed";
}

namespace {

// A member whose value is text that may be unknown: null when empty.
void TextOrNull(JsonWriter& json, const char* name, const std::string& text) {
  json.key(name);
  if (text.empty())
    json.null();
  else
    json.string(text);
}

}  // namespace

void WriteAdapterMember(JsonWriter& json, const PortIdentity* identity) {
  json.key("adapter");
  // One known detail is enough for an object: a port with only a description gets that text, with
  // "by_id" and "usb" null.
  if (!identity ||
      (!identity->usb && identity->description.empty() && identity->byIdName.empty())) {
    json.null();
    return;
  }
  json.beginObject();
  TextOrNull(json, "description", identity->description);
  TextOrNull(json, "by_id", identity->byIdName);
  json.key("usb");
  if (!identity->usb) {
    json.null();
  } else {
    const UsbAdapter& usb = *identity->usb;
    json.beginObject()
        .member("vid_pid", UsbIdsText(usb))
        .member("vendor_id", int32_t{usb.vendorId})
        .member("product_id", int32_t{usb.productId});
    TextOrNull(json, "manufacturer", usb.manufacturer);
    TextOrNull(json, "product", usb.product);
    TextOrNull(json, "serial", usb.serialNumber);
    json.key("interface");
    // Tests presence, not value, so interface 0 is written as 0 and not as null.
    if (usb.interfaceNumber)
      json.number(*usb.interfaceNumber);
    else
      json.null();
    json.endObject();
  }
  json.endObject();
}

void WriteBoardMembers(JsonWriter& json, const std::string& port, const PortIdentity* identity,
                       const std::optional<StatusAnswer>& status) {
  json.member("port", port);
  WriteAdapterMember(json, identity);
  // Stays null both when there is no answer and when the answer holds no status.
  const BoardStatus* board = status && status->status ? &*status->status : nullptr;
  json.key("type");
  if (board)
    json.boardText(board->typeName);
  else
    json.null();
  // The zeros only fill the list when there is no board; the loop then writes null, so a 0 in the
  // report came from the board's status.
  for (const auto& [name, value] :
       {std::pair<const char*, int32_t>{"version", board ? board->versionCode : 0},
        {"records", board ? board->recordCount : 0},
        {"capacity", board ? board->recordCapacity : 0}}) {
    json.key(name);
    if (board)
      json.number(value);
    else
      json.null();
  }
}

void WriteOutcomeMembers(JsonWriter& json, BoardOutcome outcome, const std::string& message) {
  json.member("outcome", BoardOutcomeWord(outcome)).member("message", message);
}

}  // namespace doraviz
