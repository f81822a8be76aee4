#include <gtest/gtest.h>

#include <string>

#include "protocol/Vocabulary.h"

namespace zorvan::protocol {
namespace {

template <typename E>
void expectEveryWordRoundTrips() {
  for (const std::string_view word : WordsOf<E>::kWords) {
    const std::optional<E> value = fromText<E>(word);
    ASSERT_TRUE(value.has_value()) << word;
    EXPECT_EQ(toText(*value), word);
  }
}

TEST(Vocabulary, EveryWordReadsBackToItself) {
  expectEveryWordRoundTrips<ProbeSource>();
  expectEveryWordRoundTrips<ProbeStatus>();
  expectEveryWordRoundTrips<Category>();
  expectEveryWordRoundTrips<Kind>();
  expectEveryWordRoundTrips<State>();
  expectEveryWordRoundTrips<Service>();
}

TEST(Vocabulary, WordsAreExactAndNamedValuesHaveTheirWireWords) {
  EXPECT_EQ(toText(ProbeSource::fileVaultPersonalKey), "fv.haspersonalrecoverykey");
  EXPECT_EQ(toText(ProbeStatus::limit), "limit");
  EXPECT_EQ(toText(Kind::hasInstitutionalRecoveryKey), "hasinstitutionalrecoverykey");
  EXPECT_EQ(toText(State::signedCode), "signed");
  EXPECT_EQ(toText(Service::bluetoothAlways), "BluetoothAlways");
  EXPECT_EQ(fromText<ProbeStatus>("OK"), std::nullopt);
  EXPECT_EQ(fromText<Kind>("dep "), std::nullopt);
  EXPECT_EQ(fromText<ProbeSource>("unified"), std::nullopt);
  EXPECT_TRUE(isRecordSource("unified"));
  EXPECT_FALSE(isProbeSource("unified"));
  EXPECT_TRUE(isCounterKey("cmd_timeout"));
  EXPECT_FALSE(isCounterKey("cmd_ok"));
}

}  // namespace
}  // namespace zorvan::protocol
