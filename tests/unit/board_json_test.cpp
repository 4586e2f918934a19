// A board's object in the documents for programs: what the system knows of its adapter, the
// status fields as the board sends them, and the run's counts.
#include <gtest/gtest.h>

#include <string>

#include "core/every_board/every_board_json.h"
#include "core/receipt/board_json.h"
#include "core/status/status_reply.h"
#include "support/json_value.h"

namespace doraviz {
namespace {

using test::JsonValue;
using test::ParseJson;

// Parses the written text back, so the checks compare values and not the writer's spacing or
// member order. The port is always "/dev/ttyUSB0", whatever name the identity carries, and a null
// identity stands for a port about which nothing is known.
JsonValue BoardObject(const PortIdentity* identity, const std::optional<StatusAnswer>& status) {
  JsonWriter json;
  json.beginObject();
  WriteBoardMembers(json, "/dev/ttyUSB0", identity, status);
  return ParseJson(json.endObject().text());
}

TEST(BoardJson, TellsTheUsbAdapterAndTheStatusAsTheBoardSendsIt) {
  PortIdentity identity = NameOnlyIdentity("/dev/ttyUSB0");
  identity.description = "FTDI FT232R USB UART";
  identity.byIdName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  identity.usb = UsbAdapter{0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI", 0};
  StatusAnswer answer;
  // The byte 0x80 alone is not valid UTF-8, so the type name has to be converted before it can
  // stand in JSON. The hex escape ends at Q because Q is no hex digit; a letter from A to F there
  // would be read as part of it.
  answer.status = BoardStatus{"1\x80Q", 104, 300, 4000};

  const JsonValue board = BoardObject(&identity, answer);

  EXPECT_EQ(board["port"].str(), "/dev/ttyUSB0");
  const JsonValue& adapter = board["adapter"];
  EXPECT_EQ(adapter["description"].str(), "FTDI FT232R USB UART");
  EXPECT_EQ(adapter["by_id"].str(), identity.byIdName);
  // Each half is four lower-case hex digits with leading zeros, while the two members below carry
  // the same ids as plain numbers: 0x0403 is 1027.
  EXPECT_EQ(adapter["usb"]["vid_pid"].str(), "0403:6001");
  EXPECT_EQ(adapter["usb"]["vendor_id"].num(), 0x0403);
  EXPECT_EQ(adapter["usb"]["product_id"].num(), 0x6001);
  EXPECT_EQ(adapter["usb"]["serial"].str(), "A50285BI");
  // Interface 0 is a known interface and must come out as a number; only an absent one is null.
  EXPECT_EQ(adapter["usb"]["interface"].num(), 0);
  EXPECT_EQ(board["type"].str(), "1\xE2\x82\xACQ");  // 0x80 is the euro sign in Windows-1252
  EXPECT_EQ(board["version"].num(), 104);
  EXPECT_EQ(board["records"].num(), 300);
  EXPECT_EQ(board["capacity"].num(), 4000);
}

// What is not known is null, never a made-up value: a port with nothing but its name, a board
// whose reply was not understood, a USB adapter that gives no serial number.
TEST(BoardJson, WhatIsNotKnownIsNull) {
  PortIdentity bare = NameOnlyIdentity("/dev/pts/3");
  // Only the raw reply is set, so there is an answer but no status in it. The four status fields
  // must then be null, just as the adapter is for an identity without USB data or description.
  StatusAnswer rejected;
  rejected.reply = "garbage";
  const JsonValue board = BoardObject(&bare, rejected);
  EXPECT_TRUE(board["adapter"].isNull());
  for (const char* field : {"type", "version", "records", "capacity"})
    EXPECT_TRUE(board[field].isNull()) << field;
  EXPECT_TRUE(BoardObject(nullptr, std::nullopt)["adapter"].isNull());

  PortIdentity noSerial = NameOnlyIdentity("COM3");
  // Empty strings and an absent interface number both become null, while the ids are still told.
  noSerial.usb = UsbAdapter{0x1a86, 0x7523, "", "", "", std::nullopt};
  const JsonValue usb = BoardObject(&noSerial, std::nullopt)["adapter"]["usb"];
  EXPECT_EQ(usb["vid_pid"].str(), "1a86:7523");
  for (const char* field : {"manufacturer", "product", "serial", "interface"})
    EXPECT_TRUE(usb[field].isNull()) << field;
}

TEST(EveryBoardJson, CountsAndStampFollowTheBoards) {
  BoardEntry ok;
  ok.identity = NameOnlyIdentity("ttyS0");
  ok.outcome = BoardOutcome::Ok;
  ok.message = "Species Download: Download complete";
  // Adds to the board's own object; the second entry sets no such function and so gets no extra
  // member.
  ok.members = [](JsonWriter& json) { json.member("extra", int32_t{7}); };
  BoardEntry held;
  held.identity = NameOnlyIdentity("ttyS1");
  held.outcome = BoardOutcome::Unopened;
  held.message = "cannot be opened: the port is in use by another program";
  const EveryBoardCounts counts{1, 1, 1, 0, 0, "1 of 1 boards took the species table"};
  ReportStamp stamp;
  stamp.started = 1798990812;  // 2027-01-03T15:40:12Z
  // The 65 seconds carry into the minutes: 15:40:12 becomes 15:41:17.
  stamp.ended = stamp.started + 65;
  stamp.host = "field-station";
  stamp.version = "1.4";

  const JsonValue doc = ParseJson(EveryBoardDocument(
      "shortcuts-all", {ok, held}, counts, [](JsonWriter& json) { json.member("file", "t.bcf"); },
      &stamp));

  EXPECT_EQ(doc["command"].str(), "shortcuts-all");
  EXPECT_EQ(doc["started"].str(), "2027-01-03T15:40:12Z");
  EXPECT_EQ(doc["ended"].str(), "2027-01-03T15:41:17Z");
  EXPECT_EQ(doc["host"].str(), "field-station");
  EXPECT_EQ(doc["doraviz_version"].str(), "1.4");
  EXPECT_EQ(doc["file"].str(), "t.bcf");
  // An assertion that ends the test here, since the lines below index both entries.
  ASSERT_EQ(doc["boards"].array().size(), 2u);
  EXPECT_EQ(doc["boards"][0]["outcome"].str(), "ok");
  EXPECT_EQ(doc["boards"][0]["extra"].num(), 7);
  EXPECT_EQ(doc["boards"][1]["outcome"].str(), "unopened");
  EXPECT_FALSE(doc["boards"][1].has("extra"));
  // Two ports are listed but the summary says one board: its numbers are those handed in as
  // counts, where the unopened port is counted apart.
  EXPECT_EQ(doc["summary"]["boards"].num(), 1);
  EXPECT_EQ(doc["summary"]["failed"].num(), 0);
  EXPECT_EQ(doc["summary"]["unopened"].num(), 1);
  EXPECT_EQ(doc["summary"]["text"].str(), "1 of 1 boards took the species table");
}

}  // namespace
}  // namespace doraviz
