#include "worker/coreworker/audit/management/decode_embedded.h"

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/plist.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

std::optional<Dict> decodeEmbedded(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kFileCap)) return std::nullopt;
  try {
    auto plist = parsePropertyList(text);
    if (plist && plist->is<Dict>()) return std::move(*plist->as<Dict>());
  } catch (...) {
    // A reader that breaks down on hostile bytes only means this text was not a property list.
  }
  try {
    // decode() reads JSON exactly when the text opens with "{"; any other text is no JSON object.
    if (trimAsciiSpace(text).starts_with('{')) {
      auto json = decode(text);
      if (json) return std::move(*json);
    }
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace zorvan::worker
