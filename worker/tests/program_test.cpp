// The program file itself: what the loader has to do before zorvan-core's first instruction.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "worker/tests/harness/reference_mac_scan.h"

namespace zorvan::worker {
namespace {

struct Program {
  bool positionIndependent = false;
  std::vector<std::string> needed;  // the shared libraries the loader maps
};

template <typename T>
bool readAt(const std::string& bytes, std::size_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The ELF header's type and the DT_NEEDED entries of a 64-bit program.
Program readProgram(const std::string& bytes) {
  Program program;
  Elf64_Ehdr header{};
  if (!readAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    ADD_FAILURE() << "not an ELF file";
    return program;
  }
  program.positionIndependent = header.e_type == ET_DYN;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    readAt(bytes, header.e_phoff + i * header.e_phentsize, segments[i]);
  }
  // Dynamic entries name addresses; the loadable segments say where those are in the file.
  const auto fileOffset = [&](std::uint64_t address) -> std::uint64_t {
    for (const Elf64_Phdr& s : segments) {
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
        return address - s.p_vaddr + s.p_offset;
      }
    }
    return bytes.size();
  };
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC) continue;
    std::vector<std::uint64_t> neededOffsets;
    std::uint64_t strings = 0;
    for (std::uint64_t at = s.p_offset; at + sizeof(Elf64_Dyn) <= s.p_offset + s.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!readAt(bytes, at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED) neededOffsets.push_back(entry.d_un.d_val);
      if (entry.d_tag == DT_STRTAB) strings = fileOffset(entry.d_un.d_ptr);
    }
    for (const std::uint64_t offset : neededOffsets) {
      if (strings + offset < bytes.size())
        program.needed.emplace_back(bytes.c_str() + strings + offset);
    }
  }
  return program;
}

TEST(Program, StaysPositionIndependentAndLoadsNeitherIcuNorItsStaticLibraries) {
  const Program program = readProgram(zorvan::testing::readWholeFile(ZORVAN_CORE_BINARY));
  EXPECT_TRUE(program.positionIndependent);
  EXPECT_FALSE(program.needed.empty());
  for (const std::string& library : program.needed) {
    SCOPED_TRACE(library);
    EXPECT_EQ(library.find("libicu"), std::string::npos);
#ifdef ZORVAN_CORE_SELF_CONTAINED
    for (const char* linkedIn : {"libcrypto", "libre2", "libstdc++", "libgcc_s"}) {
      EXPECT_EQ(library.find(linkedIn), std::string::npos);
    }
#endif
  }
}

}  // namespace
}  // namespace zorvan::worker
