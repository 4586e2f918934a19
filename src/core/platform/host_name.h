#pragma once

#include <ctime>
#include <string>

namespace doraviz {

// The name of this computer as the system gives it (UTF-8); empty when it cannot be told.
std::string HostName();

// The time `when` broken down in UTC.
std::tm UtcTime(std::time_t when);

}  // namespace doraviz
