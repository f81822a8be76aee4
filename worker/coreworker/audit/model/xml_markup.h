// Where a piece of XML markup ends, found the way libplist 2.2 finds it: the XML property-list
// reader and the pre-pass in front of libplist (the reference it is tested against) both scan with
// these, so the two cut every document at the same places.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorvan::worker::xml {

// Index just past the first `marker` at or after `at`. With `quotes`, a double-quoted stretch is
// skipped whole, so a marker inside it does not count. npos when the document ends first, or
// inside an unclosed quote.
inline std::size_t pastMarker(std::string_view text, std::size_t at, std::string_view marker,
                              bool quotes) {
  while (at < text.size()) {
    if (text.substr(at, marker.size()) == marker) return at + marker.size();
    if (quotes && text[at] == '"') {
      at = text.find('"', at + 1);
      if (at == std::string_view::npos) break;
    }
    ++at;
  }
  return std::string_view::npos;
}

// Index of the first of `stops` at or after `at`, double-quoted stretches skipped whole. npos when
// the document ends first, or inside an unclosed quote.
inline std::size_t nextOutsideQuotes(std::string_view text, std::size_t at,
                                     std::string_view stops) {
  while (at < text.size()) {
    if (text[at] == '"') {
      at = text.find('"', at + 1);
      if (at == std::string_view::npos) break;
      ++at;
      continue;
    }
    if (stops.find(text[at]) != std::string_view::npos) return at;
    ++at;
  }
  return std::string_view::npos;
}

}  // namespace zorvan::worker::xml
