#include "core/species/species_json.h"

namespace doraviz {

void WriteShortcutTableMember(JsonWriter& json, std::span<const ShortcutEntry> entries) {
  json.key("table").beginArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    json.beginObject()
        .member("position", std::string(1, kPositionLabels[i]))
        .member("code", entries[i].code)
        .member("name", entries[i].name)
        .endObject();
  }
  json.endArray();
}

}  // namespace doraviz
