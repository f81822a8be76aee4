#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/platform/InotifyEventStream.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::waitUntil;
using testing::writeFile;

// A real stream over a temporary tree; the roots are given as the system would see them.
class InotifyEventStreamTest : public ::testing::Test {
 protected:
  void open(const std::vector<std::string>& roots, InotifyOptions options = {}) {
    options.rootPrefix = m_tree.path().string();
    m_stream = InotifyEventStream::open(
        m_scheduler, options, roots, [this](const std::vector<FileEvent>& batch) {
          ASSERT_FALSE(batch.empty());
          ++m_batches;
          m_events.insert(m_events.end(), batch.begin(), batch.end());
        });
    ASSERT_NE(m_stream, nullptr);
  }

  fs::path disk(const std::string& path) const { return m_tree.path() / path; }

  bool seen(const std::string& path, unsigned flags = 0) const {
    return std::any_of(m_events.begin(), m_events.end(), [&](const FileEvent& event) {
      return event.path == path && (event.flags & flags) == flags;
    });
  }
  // Waits until the stream reported `path` (with at least `flags`).
  bool waitFor(const std::string& path, unsigned flags = 0) {
    return waitUntil([&] { return seen(path, flags); });
  }
  // Events come in order: once a later marker was reported, an earlier change that is being
  // watched would have been reported too.
  void writeMarkerAndWait(const std::string& folder) {
    const std::string marker = folder + "/marker-" + std::to_string(++m_markers);
    writeFile(disk(marker.substr(1)));
    ASSERT_TRUE(waitFor(marker)) << marker;
  }

  zorvan::testing::TempFolder m_tree;
  QtScheduler m_scheduler;
  std::unique_ptr<InotifyEventStream> m_stream;
  std::vector<FileEvent> m_events;
  int m_batches = 0;
  int m_markers = 0;
};

TEST_F(InotifyEventStreamTest, ReportsChangesBelowARootFromNowOn) {
  fs::create_directories(disk("Library/LaunchDaemons/old"));
  writeFile(disk("Library/LaunchDaemons/old/before.plist"));
  fs::create_directories(disk("outside/package/inner"));
  writeFile(disk("outside/package/inner/file.plist"));
  open({"/Library/LaunchDaemons"});
  ASSERT_TRUE(m_stream->start());
  testing::spin(milliseconds(300));
  EXPECT_TRUE(m_events.empty()) << "no history";

  struct Case {
    std::string name;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a file in the root",
       [&] { writeFile(disk("Library/LaunchDaemons/com.vendor.plist")); },
       {"/Library/LaunchDaemons/com.vendor.plist"}},
      {"a file in a folder that existed at start",
       [&] { writeFile(disk("Library/LaunchDaemons/old/after.plist")); },
       {"/Library/LaunchDaemons/old/after.plist"}},
      // Written right after the folders were made, likely before their watches were in place:
      // found by reading the new folders.
      {"a file in new nested folders",
       [&] {
         fs::create_directories(disk("Library/LaunchDaemons/new/deeper"));
         writeFile(disk("Library/LaunchDaemons/new/deeper/file.plist"));
       },
       {"/Library/LaunchDaemons/new", "/Library/LaunchDaemons/new/deeper/file.plist"}},
      {"a file in a folder that appeared before",
       [&] { writeFile(disk("Library/LaunchDaemons/new/deeper/later.plist")); },
       {"/Library/LaunchDaemons/new/deeper/later.plist"}},
      {"the entries of a folder moved in",
       [&] { fs::rename(disk("outside/package"), disk("Library/LaunchDaemons/package")); },
       {"/Library/LaunchDaemons/package", "/Library/LaunchDaemons/package/inner/file.plist"}},
      {"a change inside the folder moved in",
       [&] { writeFile(disk("Library/LaunchDaemons/package/inner/file.plist"), "changed"); },
       {"/Library/LaunchDaemons/package/inner/file.plist"}},
      {"a removal",
       [&] { fs::remove(disk("Library/LaunchDaemons/com.vendor.plist")); },
       {"/Library/LaunchDaemons/com.vendor.plist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_events.clear();
    c.change();
    for (const std::string& path : c.expected) EXPECT_TRUE(waitFor(path)) << path;
    for (const FileEvent& event : m_events) EXPECT_EQ(event.flags, 0u) << event.path;
  }

  // A folder moved out is no longer watched.
  fs::rename(disk("Library/LaunchDaemons/package"), disk("outside/back"));
  writeFile(disk("outside/back/inner/gone.plist"));
  writeMarkerAndWait("/Library/LaunchDaemons");
  EXPECT_FALSE(seen("/Library/LaunchDaemons/package/inner/gone.plist"));
  EXPECT_FALSE(seen("/outside/back/inner/gone.plist"));
}

TEST_F(InotifyEventStreamTest, NeverFollowsALinkBelowARoot) {
  fs::create_directories(disk("Library/LaunchAgents/real"));
  fs::create_directories(disk("elsewhere/sub"));
  fs::create_directory_symlink("/", disk("Library/LaunchAgents/everything"));
  fs::create_directory_symlink(disk("elsewhere"), disk("Library/LaunchAgents/side"));
  open({"/Library/LaunchAgents"});
  ASSERT_TRUE(m_stream->start());
  // The top folder and "Library" on the way down, the root and "real": nothing behind the links.
  EXPECT_EQ(m_stream->watchCount(), 4u);

  writeFile(disk("elsewhere/sub/file"));
  fs::create_directory_symlink(disk("elsewhere"), disk("Library/LaunchAgents/late"));
  ASSERT_TRUE(waitFor("/Library/LaunchAgents/late"));
  writeFile(disk("elsewhere/sub/second"));
  writeMarkerAndWait("/Library/LaunchAgents/real");
  EXPECT_EQ(m_stream->watchCount(), 4u);
  for (const FileEvent& event : m_events) {
    EXPECT_EQ(event.path.find("elsewhere"), std::string::npos) << event.path;
    EXPECT_EQ(event.path.find("/side/"), std::string::npos) << event.path;
    EXPECT_EQ(event.flags, 0u) << event.path;
  }
}

TEST_F(InotifyEventStreamTest, MarksARootThatAppearsDisappearsOrMoves) {
  const std::string root = "/Library/Security/Trust Settings";
  const std::string other = "/Library/Keychains";  // always there, for markers
  fs::create_directories(disk(other.substr(1)));
  open({root, other});
  ASSERT_TRUE(m_stream->start());  // the root is awaited at "/Library"

  struct Case {
    std::string name;
    std::function<void()> change;
    bool rootChanged;
    std::string reported = {};    // a path that must be reported
    std::string unreported = {};  // a path that must not be
  };
  const std::vector<Case> cases = {
      {"created with its parents", [&] { fs::create_directories(disk(root.substr(1))); }, true},
      {"a file in it", [&] { writeFile(disk(root.substr(1) + "/a.plist")); }, false,
       root + "/a.plist"},
      {"removed", [&] { fs::remove_all(disk(root.substr(1))); }, true},
      {"created again", [&] { fs::create_directory(disk(root.substr(1))); }, true},
      {"a folder above it moved away",
       [&] { fs::rename(disk("Library/Security"), disk("Library/Security.old")); }, true},
      {"a change in the moved tree",
       [&] { writeFile(disk("Library/Security.old/Trust Settings/b.plist")); }, false, "",
       root + "/b.plist"},
      {"the folder above moved back",
       [&] { fs::rename(disk("Library/Security.old"), disk("Library/Security")); }, true},
      {"a file in it once more", [&] { writeFile(disk(root.substr(1) + "/c.plist")); }, false,
       root + "/c.plist"},
      {"replaced by a link to a folder",
       [&] {
         fs::remove_all(disk(root.substr(1)));
         fs::create_directories(disk("elsewhere"));
         fs::create_directory_symlink(disk("elsewhere"), disk(root.substr(1)));
       },
       true},
      {"a file behind that link", [&] { writeFile(disk("elsewhere/d.plist")); }, false, "",
       root + "/d.plist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_events.clear();
    c.change();
    EXPECT_TRUE(!c.rootChanged || waitFor(root, FileEvent::kRootChanged));
    EXPECT_TRUE(c.reported.empty() || waitFor(c.reported)) << c.reported;
    writeMarkerAndWait(other);
    EXPECT_EQ(seen(root, FileEvent::kRootChanged), c.rootChanged);
    EXPECT_TRUE(c.unreported.empty() || !seen(c.unreported)) << c.unreported;
    for (const FileEvent& event : m_events) {
      EXPECT_EQ(event.path.find("Security.old"), std::string::npos) << event.path;
      EXPECT_EQ(event.path.find("elsewhere"), std::string::npos) << event.path;
    }
  }
}

TEST_F(InotifyEventStreamTest, MarksFoldersItCannotWatch) {
  for (int i = 0; i < 5; ++i) {
    fs::create_directories(disk("Library/LaunchDaemons/sub" + std::to_string(i)));
  }
  // The top folder, "Library", the root and two of its five subfolders.
  open({"/Library/LaunchDaemons"}, InotifyOptions{{}, milliseconds(150), 5});
  ASSERT_TRUE(m_stream->start());
  EXPECT_EQ(m_stream->watchCount(), 5u);
  ASSERT_TRUE(waitUntil([&] { return m_batches > 0; }));
  const auto unwatched = std::count_if(m_events.begin(), m_events.end(), [](const FileEvent& e) {
    return e.flags == FileEvent::kMustScanSubdirectories &&
           e.path.starts_with("/Library/LaunchDaemons/sub");
  });
  EXPECT_EQ(unwatched, 3);

  // Nothing to watch at all: not started.
  m_stream.reset();
  open({"/Library/LaunchDaemons"}, InotifyOptions{{}, milliseconds(150), 0});
  EXPECT_FALSE(m_stream->start());
}

TEST_F(InotifyEventStreamTest, MarksAnOverflowOfTheKernelQueueAndWatchesOnAfterwards) {
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  long limit = 16384;
  limitFile >> limit;
  ASSERT_GT(limit, 0);
  ASSERT_LT(limit, 1'000'000) << "a queue this large takes too long to fill";
  fs::create_directories(disk("Library/Keychains"));
  open({"/Library/Keychains"});
  ASSERT_TRUE(m_stream->start());
  // Nothing is read while this runs. Alternating between two files, so that the kernel cannot
  // merge an event with the one before it.
  const std::string files[2] = {disk("Library/Keychains/a").string(),
                                disk("Library/Keychains/b").string()};
  for (long i = 0; i <= limit; ++i) {
    const int fd = ::open(files[i % 2].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ASSERT_TRUE(waitFor("/", FileEvent::kKernelDropped));
  writeMarkerAndWait("/Library/Keychains");
}

TEST_F(InotifyEventStreamTest, GivesWayToOneMarkWhenABatchWouldGrowTooLarge) {
  fs::create_directories(disk("Library/LaunchDaemons"));
  open({"/Library/LaunchDaemons"}, InotifyOptions{{}, milliseconds(1000), 1024, 10});
  ASSERT_TRUE(m_stream->start());
  for (int i = 0; i < 20; ++i) writeFile(disk("Library/LaunchDaemons/f" + std::to_string(i)));
  ASSERT_TRUE(waitUntil([&] { return m_batches > 0; }));
  EXPECT_EQ(m_events, (std::vector<FileEvent>{{"/", FileEvent::kUserDropped}}));
}

}  // namespace
}  // namespace zorvan::shell
