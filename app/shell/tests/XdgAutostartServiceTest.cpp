/*
 * Tests the XDG autostart service against a temporary config folder: registering writes a desktop
 * entry for the given program, status reads it back, and unregistering deletes it. The cases cover
 * the folder and file modes, the quoting of the Exec line, the refusal of control characters, the
 * Hidden and X-GNOME-Autostart-enabled keys, symbolic links at the entry's name, and program paths
 * outside a bundle. Written entries are also checked with desktop-file-validate, so the tool must
 * exist at /usr/bin.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/platform/XdgAutostartService.h"
#include "app/shell/tests/MonitorTestSupport.h"
#include "base/testing/TempFolder.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;
using Status = LoginItemStatus;

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file as bytes; a missing file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t modeOf(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
  // lstat reports a link's own mode, not its target's. The mask keeps permission and special bits,
  // so the result compares directly with 0700.
  return facts.st_mode & 07777;
}

// desktop-file-validate's verdict: empty when it has nothing to say.
std::string validate(const fs::path& file) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  // Merged channels let warnings on either stream reach the verdict.
  tool.start("/usr/bin/desktop-file-validate", {QString::fromStdString(file.string())});
  EXPECT_TRUE(tool.waitForFinished(30'000));
  const std::string output = tool.readAll().toStdString();
  // A nonzero exit is prefixed, so a failure is never empty even when the tool printed nothing.
  return tool.exitCode() == 0 ? output : "exit " + std::to_string(tool.exitCode()) + ": " + output;
}

class XdgAutostartServiceTest : public ::testing::Test {
 protected:
  zorvan::testing::TempFolder temp;
  // The fixture does not create this folder: registering must make it, with mode 0700.
  fs::path folder = temp.path() / "config" / "autostart";
  fs::path program = "/opt/Zorvan.app/Contents/MacOS/Zorvan";
  XdgAutostartService service{folder, program};
};

TEST_F(XdgAutostartServiceTest, RegisterWritesAPrivateEntryThatStartsThisProgram) {
  EXPECT_EQ(service.status(), Status::notRegistered);
  ASSERT_TRUE(service.registerItem());
  EXPECT_EQ(service.status(), Status::enabled);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(service.entryFile()), 0600u);
  EXPECT_EQ(service.entryFile().filename(), "com.zorvan.app.desktop");
  // The newlines on both sides make the match a whole Exec line with the program path quoted.
  EXPECT_NE(readText(service.entryFile()).find("\nExec=\"" + program.string() + "\"\n"),
            std::string::npos);
  EXPECT_EQ(validate(service.entryFile()), "");

  // Another program's entry of the same name is not ours.
  XdgAutostartService other(folder, "/opt/Other.app/Contents/MacOS/Other");
  EXPECT_EQ(other.status(), Status::notRegistered);
}

TEST_F(XdgAutostartServiceTest, ExecIsQuotedAndEscapedForEveryAwkwardCharacter) {
  struct Case {
    const char* name;
    std::string path;
    std::string exec;  // as stored in the file
  };
  const std::string bundle = "/opt/Zorvan.app/Contents/MacOS/";
  const std::vector<Case> cases = {
      {"space", "/My Apps/Zorvan.app/Contents/MacOS/Zorvan",
       R"("/My Apps/Zorvan.app/Contents/MacOS/Zorvan")"},
      {"quote", bundle + R"(Zor"van)", "\"" + bundle + R"(Zor\\"van")"},
      {"dollar", bundle + "Zor$HOME", "\"" + bundle + R"(Zor\\$HOME")"},
      {"backtick", bundle + "Zor`id`", "\"" + bundle + R"(Zor\\`id\\`")"},
      {"backslash", bundle + R"(Zor\van)", "\"" + bundle + R"(Zor\\\\van")"},
      {"percent", bundle + "Zor%fvan", "\"" + bundle + R"(Zor%%fvan")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XdgAutostartService::execValue(c.path), c.exec);
    XdgAutostartService awkward(folder, c.path);
    ASSERT_TRUE(awkward.registerItem());
    EXPECT_NE(readText(awkward.entryFile()).find("\nExec=" + c.exec + "\n"), std::string::npos);
    EXPECT_EQ(awkward.status(), Status::enabled);
    EXPECT_EQ(validate(awkward.entryFile()), "");
  }
}

TEST_F(XdgAutostartServiceTest, APathWithAControlCharacterIsRefused) {
  for (const std::string path :
       {"/opt/Zor\nvan.app/Contents/MacOS/Zorvan", "/opt/Zorvan.app/Contents/MacOS/Zor\tvan"}) {
    XdgAutostartService refused(folder, path);
    // A path with a newline or tab has no Exec value, so registering fails before anything is
    // written.
    EXPECT_FALSE(XdgAutostartService::execValue(path).has_value());
    EXPECT_FALSE(refused.registerItem());
    EXPECT_FALSE(fs::exists(refused.entryFile()));
  }
}

TEST_F(XdgAutostartServiceTest, AHiddenOrSwitchedOffEntryIsNotRegistered) {
  ASSERT_TRUE(service.registerItem());
  const std::string written = readText(service.entryFile());
  // Spaces around the equals sign still count as the key being set.
  for (const std::string extra : {"Hidden=true\n", "X-GNOME-Autostart-enabled = false\n"}) {
    SCOPED_TRACE(extra);
    testing::writeFile(service.entryFile(), written + extra);
    EXPECT_EQ(service.status(), Status::notRegistered);
  }
  // The same keys in another group do not count.
  testing::writeFile(service.entryFile(), written + "[Desktop Action x]\nHidden=true\n");
  EXPECT_EQ(service.status(), Status::enabled);
}

TEST_F(XdgAutostartServiceTest, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone) {
  fs::create_directories(folder);
  const fs::path target = temp.path() / "target.desktop";
  // Registering into temp.path() itself is a way to get a valid entry that can then be renamed to
  // the target.
  XdgAutostartService(temp.path(), program).registerItem();  // a valid entry, elsewhere
  fs::rename(temp.path() / "com.zorvan.app.desktop", target);
  const std::string before = readText(target);
  fs::create_symlink(target, service.entryFile());
  EXPECT_EQ(service.status(), Status::notRegistered);  // a link is never read

  // Registering puts a regular file in the link's place and does not write through it, so the
  // target stays byte for byte the same.
  ASSERT_TRUE(service.registerItem());
  EXPECT_FALSE(fs::is_symlink(service.entryFile()));
  EXPECT_EQ(service.status(), Status::enabled);
  EXPECT_EQ(readText(target), before);

  fs::remove(service.entryFile());
  fs::create_symlink(target, service.entryFile());
  ASSERT_TRUE(service.unregisterItem());
  // symlink_status looks at the link itself, so this shows the link was removed while the target
  // stays.
  EXPECT_FALSE(fs::exists(fs::symlink_status(service.entryFile())));
  EXPECT_EQ(readText(target), before);
}

TEST_F(XdgAutostartServiceTest, UnregisterRemovesOurEntryOnly) {
  ASSERT_TRUE(service.registerItem());
  testing::writeFile(folder / "other.desktop", "[Desktop Entry]\n");
  ASSERT_TRUE(service.unregisterItem());
  EXPECT_EQ(service.status(), Status::notRegistered);
  EXPECT_TRUE(fs::exists(folder / "other.desktop"));
  // Unregistering an entry that is already gone still succeeds.
  EXPECT_TRUE(service.unregisterItem());  // already gone
}

TEST_F(XdgAutostartServiceTest, OutsideABundleNothingCanBeRegistered) {
  // The empty path is included. For these paths status is notFound, both calls fail, and neither
  // creates the folder.
  for (const char* path : {"/usr/bin/zorvan", ""}) {
    SCOPED_TRACE(path);
    XdgAutostartService loose(folder, path);
    EXPECT_EQ(loose.status(), Status::notFound);
    EXPECT_FALSE(loose.registerItem());
    EXPECT_FALSE(loose.unregisterItem());
    EXPECT_FALSE(fs::exists(folder));
  }
}

}  // namespace
}  // namespace zorvan::shell
