// What the tests read of an ELF file: whether it is position-independent (ET_DYN), and from its
// dynamic section the libraries it names (DT_NEEDED) and the search paths it carries (DT_RPATH,
// DT_RUNPATH). Found through the section headers of a
// file of this machine's word size; none when the file is anything else or its tables do not
// lie inside it.
#pragma once

#include <link.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"

namespace zorvan::testing {

struct ElfDynamic {
  bool positionIndependent = false;
  std::vector<std::string> needed;
  std::vector<std::string> searchPaths;
};

inline std::optional<ElfDynamic> readElfDynamic(const std::filesystem::path& file) {
  const std::string bytes = readFile(file);
  const auto at = [&bytes](std::uint64_t offset, std::uint64_t size, void* out) {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, size);
    return true;
  };
  ElfW(Ehdr) header{};
  if (!at(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_shentsize != sizeof(ElfW(Shdr))) {
    return std::nullopt;
  }
  const auto section = [&](std::uint64_t index, ElfW(Shdr) & out) {
    return index < header.e_shnum &&
           at(header.e_shoff + index * sizeof(ElfW(Shdr)), sizeof(ElfW(Shdr)), &out);
  };
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    ElfW(Shdr) dynamic{};
    ElfW(Shdr) strings{};
    if (!section(i, dynamic)) return std::nullopt;
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    if (!section(dynamic.sh_link, strings) || strings.sh_offset > bytes.size() ||
        strings.sh_size > bytes.size() - strings.sh_offset) {
      return std::nullopt;
    }
    const std::string_view table(bytes.data() + strings.sh_offset, strings.sh_size);
    ElfDynamic found;
    found.positionIndependent = header.e_type == ET_DYN;
    for (std::uint64_t offset = 0; offset + sizeof(ElfW(Dyn)) <= dynamic.sh_size;
         offset += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) entry{};
      if (!at(dynamic.sh_offset + offset, sizeof entry, &entry)) return std::nullopt;
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_RPATH && entry.d_tag != DT_RUNPATH) {
        continue;
      }
      if (entry.d_un.d_val >= table.size()) return std::nullopt;
      const std::string_view rest = table.substr(entry.d_un.d_val);
      const std::string text(rest.substr(0, rest.find('\0')));
      (entry.d_tag == DT_NEEDED ? found.needed : found.searchPaths).push_back(text);
    }
    return found;
  }
  ElfDynamic none;
  none.positionIndependent = header.e_type == ET_DYN;
  return none;
}

}  // namespace zorvan::testing
