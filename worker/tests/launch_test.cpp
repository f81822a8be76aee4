#include "worker/coreworker/audit/system/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fake_runner.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

namespace fs = std::filesystem;

const std::string kCodesign = "/usr/bin/codesign";

std::string sample(const std::string& name) {
  const std::string path = std::string(ZORVAN_SAMPLES) + "/launchd/" + name;
  if (!fs::exists(path)) throw std::runtime_error("missing sample " + path);
  return path;
}

std::string launchPlist(const std::string& label, const std::string& program,
                        const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>Label</key><string>" +
         label + "</string><key>ProgramArguments</key><array><string>" + program +
         "</string><string>--flag</string></array>" + extra + "</dict></plist>\n";
}

struct Machine {
  TempDir root;
  TempDir home;
  FakeRunner runner;
  Host host;
  Rules rules = *builtInRules();
  Deadline deadline = Deadline::in(std::chrono::seconds(25));

  Machine() {
    host.root = root.path();
    host.home = home.path();
    host.runner = &runner;
    fs::create_directories(root / "Library/LaunchDaemons");
    fs::create_directories(root / "Library/LaunchAgents");
    fs::create_directories(home / "Library/LaunchAgents");
  }
  // A program file on the fake Mac; returns the path codesign is given.
  std::string program(const std::string& path) const {
    fs::create_directories(fs::path(root.path() + path).parent_path());
    root.write(path.substr(1),
               "\x7f"
               "ELF");
    return root.path() + path;
  }
  void signedBy(const std::string& file, const std::string& team, bool apple = false) {
    runner.on(kCodesign, {"-dv", "--verbose=4", file},
              FakeRunner::ok("", "Executable=" + file +
                                     "\nAuthority=Developer ID\nTeamIdentifier=" + team +
                                     "\nSealed Resources version=2\n"));
    runner.on(kCodesign, {"--verify", "--strict", file}, FakeRunner::ok(""));
    if (apple) runner.on(kCodesign, {"--verify", "-R=anchor apple", file}, FakeRunner::ok(""));
  }
  Probe run() const {
    Probe probe;
    probe.source = "launch";
    probeLaunch(probe, ScanContext{host, rules, deadline, {}});
    return probe;
  }
};

const Finding* rowNamed(const Probe& probe, const std::string& name) {
  for (const auto& row : probe.rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

TEST(LaunchProbe, ChecksTheSignatureOfEachProgram) {
  Machine m;
  fs::copy_file(
      sample("munki-LaunchDaemon-com.googlecode.munki.managedsoftwareupdate-check.plist"),
      m.root / "Library/LaunchDaemons/com.googlecode.munki.managedsoftwareupdate-check.plist");
  const std::string file = m.program("/usr/local/munki/managedsoftwareupdate");
  m.signedBy(file, "T4SK8ZXCXG");

  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  ASSERT_EQ(probe.rows.size(), 1u);
  const Finding& row = probe.rows[0];
  EXPECT_EQ(row.kind, "launchDaemon");
  EXPECT_EQ(row.name, "com.googlecode.munki.managedsoftwareupdate-check");
  EXPECT_EQ(row.state, "signed");
  EXPECT_EQ(row.info, "managedsoftwareupdate · T4SK8ZXCXG");
  EXPECT_EQ(row.vendor, "Munki");
  EXPECT_EQ(row.risk, 1);
  EXPECT_EQ(row.revision, digest("/usr/local/munki/managedsoftwareupdate"));
  EXPECT_EQ(row.id, digest(std::string("launch\0extensions\0launchDaemon\0", 31) +
                           "0/com.googlecode.munki.managedsoftwareupdate-check.plist"));
  EXPECT_EQ(probe.counters.at("signature_displayed"), 1);
  EXPECT_EQ(probe.counters.at("signature_verified"), 1);
  EXPECT_EQ(probe.counters.at("team_catalog_missing"), 1);

  // Two checks, 2 s each, the program as one argument after the options.
  const auto calls = m.runner.calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.program, kCodesign);
    EXPECT_EQ(call.limit, std::chrono::seconds(2));
    EXPECT_EQ(call.args.back(), file);
  }
}

TEST(LaunchProbe, OmitsAppleItemsSignedByApple) {
  Machine m;
  fs::copy_file(sample("osquery-fixture-com.apple.mDNSResponder-old-doctype.plist"),
                m.root / "Library/LaunchDaemons/com.apple.mDNSResponder.plist");
  m.signedBy(m.program("/usr/sbin/mDNSResponder"), "not set", true);
  const Probe probe = m.run();
  EXPECT_TRUE(probe.rows.empty());
  EXPECT_EQ(probe.counters.at("apple_omitted"), 1);
  EXPECT_EQ(probe.read, 1);
  EXPECT_EQ(m.runner.calls().size(), 3u);
}

TEST(LaunchProbe, KeysAndKindsFollowTheFolder) {
  Machine m;
  const std::string bytes = launchPlist("com.vendor.agent", "/opt/vendor/agent");
  m.root.write("Library/LaunchDaemons/com.vendor.agent.plist", bytes);
  m.root.write("Library/LaunchAgents/com.vendor.agent.plist", bytes);
  m.home.write("Library/LaunchAgents/com.vendor.agent.plist", bytes);
  const Probe probe = m.run();
  ASSERT_EQ(probe.rows.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"0/com.vendor.agent.plist", "launchDaemon"},
      {"1/com.vendor.agent.plist", "launchAgent"},
      {"2/com.vendor.agent.plist", "launchAgent"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(probe.rows[i].id,
              digest("launch" + std::string(1, '\0') + "extensions" + std::string(1, '\0') +
                     expected[i].second + std::string(1, '\0') + expected[i].first));
    EXPECT_EQ(probe.rows[i].kind, expected[i].second);
  }
  EXPECT_EQ(probe.counters.at("paths_checked"), 3);
}

TEST(LaunchProbe, LeavesProgramsItCannotTrustUnchecked) {
  struct Case {
    std::string program;
    bool makeFile;
    std::string counter;
  };
  const std::vector<Case> cases = {
      {"/Volumes/Stick/tool", true, "signature_unverified"},
      {"/net/server/tool", true, "signature_unverified"},
      {"/usr/local//bin/tool", true, "signature_unverified"},
      {"/usr/local/bin/../bin/tool", true, "signature_unverified"},
      {"/usr/local/bin/./tool", true, "signature_unverified"},
      {"relative/tool", false, "signature_unverified"},
      {"/usr/local/bin/absent", false, "signature_unverified"},
      {"/usr/local/bin", false, "signature_unverified"},  // a folder
      {"", false, "no_binary"},
  };
  for (const auto& c : cases) {
    Machine m;
    fs::create_directories(m.root / "usr/local/bin");
    if (c.makeFile && c.program.starts_with("/")) m.program(c.program);
    const std::string file = m.root.path() + c.program;
    m.signedBy(file, "ABCDE12345");
    m.root.write("Library/LaunchAgents/item.plist", launchPlist("com.example.item", c.program));
    const Probe probe = m.run();
    EXPECT_TRUE(m.runner.calls().empty()) << c.program;
    ASSERT_EQ(probe.rows.size(), 1u) << c.program;
    EXPECT_EQ(probe.rows[0].state, "unknown") << c.program;
    EXPECT_EQ(probe.counters.at(c.counter), 1) << c.program;
  }
}

TEST(LaunchProbe, DoesNotFollowALinkedProgram) {
  Machine m;
  const std::string real = m.program("/usr/local/bin/real");
  fs::create_symlink(real, m.root / "usr/local/bin/linked");
  m.signedBy(m.root / "usr/local/bin/linked", "ABCDE12345");
  m.root.write("Library/LaunchAgents/item.plist",
               launchPlist("com.example.item", "/usr/local/bin/linked"));
  const Probe probe = m.run();
  EXPECT_TRUE(m.runner.calls().empty());
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].state, "unknown");
  EXPECT_EQ(probe.rows[0].info, "linked");
}

TEST(LaunchProbe, SignatureOutcomes) {
  struct Case {
    std::string label;
    bool display;
    bool strict;
    bool disabled;
    std::string state;
    std::string info;
    std::string counter;
    int risk;
  };
  // The label com.jamf.* names a vendor, so an enabled item carries risk 1.
  const std::vector<Case> cases = {
      {"com.jamf.management.daemon", true, true, false, "signed", "tool · 483DWKW443", "", 1},
      {"com.jamf.management.daemon", false, true, false, "signed", "tool", "missing_team", 1},
      {"com.jamf.management.daemon", true, false, false, "unknown", "tool", "signature_unverified",
       1},
      {"com.jamf.management.daemon", true, true, true, "inactive", "tool · 483DWKW443", "", 0},
      {"com.example.thing", true, true, false, "signed", "tool · 483DWKW443", "", 0},
      // An Apple label whose program is not Apple's is listed like any other.
      {"com.apple.fake", true, true, false, "signed", "tool · 483DWKW443", "", 0},
  };
  for (const auto& c : cases) {
    Machine m;
    const std::string file = m.program("/usr/local/bin/tool");
    if (c.display) {
      m.runner.on(kCodesign, {"-dv", "--verbose=4", file},
                  FakeRunner::ok("", "TeamIdentifier=483DWKW443\n"));
    }
    if (c.strict) m.runner.on(kCodesign, {"--verify", "--strict", file}, FakeRunner::ok(""));
    const std::string extra = c.disabled ? "<key>Disabled</key><true/>" : "";
    m.root.write("Library/LaunchDaemons/item.plist",
                 launchPlist(c.label, "/usr/local/bin/tool", extra));
    const Probe probe = m.run();
    ASSERT_EQ(probe.rows.size(), 1u) << c.label;
    const Finding& row = probe.rows[0];
    EXPECT_EQ(row.state, c.state) << c.label << c.display << c.strict << c.disabled;
    EXPECT_EQ(row.info, c.info) << c.label << c.display << c.strict;
    EXPECT_EQ(row.risk, c.risk) << c.label << c.disabled;
    if (!c.counter.empty()) {
      EXPECT_EQ(probe.counters.at(c.counter), 1) << c.counter;
    }
    EXPECT_EQ(probe.status, Status::ok);
  }
}

TEST(LaunchProbe, ReadsTheRealSamples) {
  Machine m;
  fs::copy_file(sample("munki-LaunchAgent-com.googlecode.munki.ManagedSoftwareCenter.plist"),
                m.root / "Library/LaunchAgents/com.googlecode.munki.ManagedSoftwareCenter.plist");
  fs::copy_file(sample("nudge-LaunchAgent-com.github.macadmins.Nudge.plist"),
                m.home / "Library/LaunchAgents/com.github.macadmins.Nudge.plist");
  // Its XML comments hold "--", which strict XML readers refuse; launchd reads it.
  fs::copy_file(sample("installapplications-LaunchDaemon-com.erikng.installapplications.plist"),
                m.root / "Library/LaunchDaemons/com.erikng.installapplications.plist");
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  ASSERT_EQ(probe.rows.size(), 3u);
  const Finding* installer = rowNamed(probe, "com.erikng.installapplications");
  ASSERT_NE(installer, nullptr);
  EXPECT_EQ(installer->info, "python3");
  EXPECT_EQ(installer->kind, "launchDaemon");
  const Finding* munki = rowNamed(probe, "com.googlecode.munki.ManagedSoftwareCenter");
  ASSERT_NE(munki, nullptr);
  EXPECT_EQ(munki->info, "launchapp");
  EXPECT_EQ(munki->vendor, "Munki");
  const Finding* nudge = rowNamed(probe, "com.github.macadmins.Nudge");
  ASSERT_NE(nudge, nullptr);
  EXPECT_EQ(nudge->info, "Nudge");
  EXPECT_EQ(nudge->kind, "launchAgent");
  EXPECT_EQ(nudge->state, "unknown");
  EXPECT_EQ(probe.counters.at("signature_unverified"), 3);
}

TEST(LaunchProbe, StopsAtTheScanDeadline) {
  Machine m;
  m.root.write("Library/LaunchDaemons/a.plist", launchPlist("com.example.a", "/usr/bin/a"));
  m.root.write("Library/LaunchDaemons/b.plist", launchPlist("com.example.b", "/usr/bin/b"));
  m.deadline = Deadline{Clock::now() - std::chrono::seconds(1)};
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::timeout);
  EXPECT_TRUE(probe.rows.empty());
}

TEST(LaunchProbe, ALabelFallsBackToTheFileName) {
  Machine m;
  m.root.write("Library/LaunchDaemons/com.example.nolabel.plist",
               "<plist version=\"1.0\"><dict><key>Program</key><string>/usr/bin/true</string>"
               "</dict></plist>");
  const Probe probe = m.run();
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].name, "com.example.nolabel");
  EXPECT_EQ(probe.rows[0].info, "true");
}

TEST(SigningTeam, ReadsTheLastTeamLine) {
  const std::string xcode = [] {
    const std::string path =
        std::string(ZORVAN_SAMPLES) + "/outputs/codesign-dvvv-Xcode_fleet-orbit-test.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("missing sample " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(signingTeam(xcode), "59GAB85EFG");
  EXPECT_EQ(signingTeam("TeamIdentifier=not set\n"), "");
  EXPECT_EQ(signingTeam("TeamIdentifier=AAAAAAAAAA\nTeamIdentifier=BBBBBBBBBB\n"), "BBBBBBBBBB");
  EXPECT_EQ(signingTeam(" TeamIdentifier=AAAAAAAAAA\n"), "");
}

TEST(CleanPath, TellsPathsThatCleaningWouldChange) {
  for (const char* clean : {"/", "/usr/bin/tool", "/a/b.c/..d"}) {
    EXPECT_TRUE(isCleanPath(clean)) << clean;
  }
  for (const char* unclean : {"", "//usr", "/usr/", "/usr/./bin", "/usr/..", "/.", "/a//b"}) {
    EXPECT_FALSE(isCleanPath(unclean)) << unclean;
  }
}

}  // namespace
}  // namespace zorvan::worker
