#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/link/environment.h"
#include "core/status/status_reply.h"

namespace doraviz {

// What the status exchange brought once it got as far as the read: the parsed reply (nothing when
// it was rejected), the status line to show for it, and the bytes the board sent.
struct StatusAnswer {
  std::optional<BoardStatus> status;
  std::string line;
  std::string reply;  // every byte read, as it came; empty when the board said nothing

  // The record count the windows take from it: the board's count, or 0 for a rejected reply.
  int32_t recordCount() const { return status ? status->recordCount : 0; }
};

// The board's type name as the status line shows it (UTF-8, control characters written out), or
// "????" for a rejected reply.
std::string StatusTypeName(const StatusAnswer& answer);

// The board's type name as its files are named after it: the board's bytes as text (the file name
// makes them safe), or "unknown" for a rejected reply.
std::string StatusFileTypeName(const StatusAnswer& answer);

// Why a rejected reply gave no status, for the operator: "no board answered the status query"
// when nothing came, else "the status reply was not understood: " and the reply in double quotes,
// its control characters written out. Empty for an accepted reply.
std::string RejectedReplyText(const StatusAnswer& answer);

// Asks the board on `portName` for its status ("b#", a 500 ms pause, a read of up to 64 bytes)
// and touches nothing but that port, so several boards can be asked at the same time. Nothing
// when the port cannot be opened or the write or the read fails; `error` then says why, and
// `opened` tells the first from the others.
std::optional<StatusAnswer> AskBoardStatus(Environment& env, std::string portName,
                                           std::string* error = nullptr, bool* opened = nullptr);

// The same exchange on a port that is open already (OpenBoardPort), so that nothing comes between
// it and what follows on that port: the firmware update asks the version it is to replace this
// way. The port is back at the time-out profile it was opened with afterwards.
std::optional<StatusAnswer> AskStatusOnOpenPort(Port& port, Environment& env,
                                                const std::string& portName,
                                                std::string* error = nullptr);

}  // namespace doraviz
