#pragma once

namespace doraviz::cli {

// The option every command takes: one JSON document on stdout instead of the text for people.
inline constexpr char kJsonOption[] = "--json";

// Whether the command under way was given --json (set by the command line before it runs).
bool JsonWanted();
void WantJson(bool json);

}  // namespace doraviz::cli
