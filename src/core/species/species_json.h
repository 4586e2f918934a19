#pragma once

#include <span>

#include "core/receipt/json_writer.h"
#include "core/species/shortcut_file.h"

namespace doraviz {

// The "table" member: the species table sent, one object per entry with its "position" label
// ("A"), "code" and "name".
void WriteShortcutTableMember(JsonWriter& json, std::span<const ShortcutEntry> entries);

}  // namespace doraviz
