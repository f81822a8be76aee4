/*
 * These tests cover writeDocument over two kinds of channel. A ScriptedChannel scripts each write
 * call's result and keeps what it takes; a DescriptorChannel writes to a real descriptor. The
 * writer must go on after short and interrupted writes, stop at the first other error, and report
 * how many bytes went out along with the error.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "app/desktop/DocumentWriter.h"
#include "app/desktop/tests/ScriptedChannel.h"

namespace zorvan::desktop {
namespace {

using testing::ChannelStep;
using testing::failing;
using testing::ScriptedChannel;
using testing::taking;

// Each step scripts one write call. Once the steps run out, the channel takes all that is offered,
// which is why an empty list writes "one piece".
TEST(DocumentWriter, ResumesShortAndInterruptedWritesAndStopsAtTheFirstError) {
  const std::string document = "{\"schema\":1,\"version\":\"1.0\"}";
  const struct {
    const char* name;
    std::vector<ChannelStep> steps;
    std::size_t written;
    int error;  // 0: complete
  } cases[] = {
      {"one piece", {}, document.size(), 0},
      {"byte by byte", std::vector<ChannelStep>(document.size(), taking(1)), document.size(), 0},
      {"interrupted between pieces",
       {failing(EINTR), taking(5), failing(EINTR), failing(EINTR), taking(7)},
       document.size(),
       0},
      {"refused at once", {failing(ENOSPC)}, 0, ENOSPC},
      {"cut short", {taking(10), failing(EPIPE)}, 10, EPIPE},
      {"nothing taken and no error", {taking(4), taking(0)}, 4, EIO},
  };
  for (const auto& c : cases) {
    ScriptedChannel channel(c.steps);
    const WriteOutcome outcome = writeDocument(channel, document);
    EXPECT_EQ(outcome.written, c.written) << c.name;
    EXPECT_EQ(outcome.error.value(), c.error) << c.name;
    EXPECT_EQ(outcome.complete(), c.error == 0) << c.name;
    // Whatever the outcome, the channel holds exactly the first `written` bytes of the document.
    EXPECT_EQ(channel.taken(), document.substr(0, c.written)) << c.name;
  }
}

TEST(DocumentWriter, AnOutputClosedAtStartRefusesWithBadDescriptor) {
  // The number belongs to a stand-in that would take the bytes silently.
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(devNull, 0);
  // The descriptor is open, yet with the second argument set the writer gets EBADF and writes 0
  // bytes.
  DescriptorChannel channel(devNull, true);
  const WriteOutcome outcome = writeDocument(channel, "{}");
  EXPECT_EQ(outcome.written, 0u);
  EXPECT_EQ(outcome.error.value(), EBADF);
  ::close(devNull);
}

TEST(DocumentWriter, AReaderThatWentAwayIsBrokenPipeAfterWhatItRead) {
  int ends[2];
  // The read end is closed straight away, so the very first write hits a pipe without a reader.
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  // SIGPIPE is ignored so that the write fails with EPIPE instead of killing the test. The
  // previous handler is restored afterwards.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  DescriptorChannel channel(ends[1]);
  const WriteOutcome outcome = writeDocument(channel, std::string(100, 'x'));
  std::signal(SIGPIPE, previous);
  ::close(ends[1]);
  EXPECT_EQ(outcome.written, 0u);
  EXPECT_EQ(outcome.error.value(), EPIPE);
}

}  // namespace
}  // namespace zorvan::desktop
