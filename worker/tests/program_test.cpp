// The program file itself: what the loader has to do before zorvan-core's first instruction.
#include <gtest/gtest.h>

#include <string>

#include "base/testing/ElfDynamic.h"

namespace zorvan::worker {
namespace {

TEST(Program, StaysPositionIndependentAndLoadsNeitherIcuNorItsStaticLibraries) {
  const auto program = zorvan::testing::readElfDynamic(ZORVAN_CORE_BINARY);
  ASSERT_TRUE(program.has_value()) << "not an ELF file of this machine";
  EXPECT_TRUE(program->positionIndependent);
  EXPECT_FALSE(program->needed.empty());
  for (const std::string& library : program->needed) {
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
