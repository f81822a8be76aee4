/*
 * Tests the privacy database reader. parseTCC turns sqlite3 JSON output into privacy rows and
 * counters, accessQuery picks the select statement from the access table's column list, and tcc,
 * probeSystemTCC and probeUserTCC run the sqlite3 tool against a database file. Parsing tests feed
 * JSON text directly; the PrivacyDatabaseOnDisk fixture builds real databases with
 * /usr/bin/sqlite3 from sample schemas under a temporary root and home; the last test uses
 * FakeRunner to fix the exact arguments and the number of calls. described flattens rows into
 * sorted strings so comparisons ignore row order.
 */
#include "worker/coreworker/audit/profiles/privacy_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/profiles/privacy_services.h"
#include "worker/tests/fake_runner.h"
#include "worker/tests/fixture_reader.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

const Rules& rules() {
  // Built once on first use and shared by every test.
  static const Rules built = *builtInRules();
  return built;
}

// Fields joined by "|"; an empty vendor leaves a trailing bar.
std::string describe(const Finding& row) {
  return row.kind + "|" + row.name + "|" + row.info + "|" + row.state + "|" +
         std::to_string(row.risk) + "|" + row.vendor;
}

std::vector<std::string> described(const Probe& probe) {
  std::vector<std::string> rows;
  for (const Finding& row : probe.rows) rows.push_back(describe(row));
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Each object is one access row. The expectations show: the "kTCCService" prefix is removed from
// the service; a client given as a path keeps only its last element; a target other than empty or
// "UNUSED" is appended after an arrow. Auth 0 is deny, 2 allow, 3 limited, and 1 and 9 are
// unknown, counted twice as auth_unknown. Reason 6 gives managed, 2 and 3 give user, and 4, null
// or absent give local, matching the counters 3, 2 and 3.
TEST(PrivacyDatabase, ParsesDecisionsAndReasons) {
  Probe probe;
  probe.source = "systemTCC";
  parseTCC(probe, rules(), R"([
{"service":"kTCCServiceSystemPolicyAllFiles","client":"com.jamf.management.Jamf","auth":2,"reason":6,"target":"UNUSED"},
{"service":"kTCCServiceSystemPolicyAllFiles","client":"/usr/libexec/sshd-keygen-wrapper","auth":2,"reason":2,"target":"UNUSED"},
{"service":"Camera","client":"us.zoom.xos","auth":0,"reason":3,"target":""},
{"service":"kTCCServiceAppleEvents","client":"com.b","auth":2,"reason":4,"target":"com.apple.finder"},
{"service":"kTCCServicePhotos","client":"com.c","auth":3,"reason":null,"target":null},
{"service":"kTCCServiceMicrophone","client":"com.d","auth":1,"reason":6,"target":""},
{"service":"kTCCServiceBluetoothAlways","client":"com.e","auth":2,"reason":6,"target":""},
{"service":"kTCCServiceListenEvent","client":"com.f","auth":9}
])");
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(described(probe),
            (std::vector<std::string>{
                "local|com.b \u2192 com.apple.finder|AppleEvents|allow|0|",
                "local|com.c|Photos|limited|0|",
                "local|com.f|ListenEvent|unknown|0|",
                "managed|com.d|Microphone|unknown|0|",
                "managed|com.e|BluetoothAlways|allow|1|",
                "managed|com.jamf.management.Jamf|SystemPolicyAllFiles|allow|3|Jamf Pro",
                "user|sshd-keygen-wrapper|SystemPolicyAllFiles|allow|0|",
                "user|us.zoom.xos|Camera|deny|0|",
            }));
  EXPECT_EQ(probe.counters, (Counters{{"auth_unknown", 2},
                                      {"managed_decisions", 3},
                                      {"other_decisions", 3},
                                      {"user_decisions", 2}}));
  for (const Finding& row : probe.rows) {
    EXPECT_EQ(row.category, "privacy");
    EXPECT_FALSE(row.subject.empty());
  }
}

TEST(PrivacyDatabase, SubjectMatchesThePayloadSubject) {
  Probe probe;
  probe.source = "userTCC";
  parseTCC(
      probe, rules(),
      R"([{"service":"kTCCServiceAppleEvents","client":"com.a","auth":0,"reason":2,"target":"UNUSED"}])");
  // The subject omits an "UNUSED" target, so it matches a key built with an empty target.
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].subject, subjectKey("com.a", "AppleEvents", ""));
  EXPECT_EQ(probe.rows[0].name, "com.a");
  // The id is the digest of source, category, kind and subject joined by NUL bytes; appending the
  // char '\0' is needed because a "\0" literal would add nothing.
  std::string identity = "userTCC";
  identity += '\0';
  identity += "privacy";
  identity += '\0';
  identity += "user";
  identity += '\0';
  identity += probe.rows[0].subject;
  EXPECT_EQ(probe.rows[0].id, digest(identity));
}

TEST(PrivacyDatabase, SkipsIncompleteRowsAndReadsTheRest) {
  Probe probe;
  // Rows with an empty service, a null auth or an empty client are skipped; the rest are still
  // read.
  parseTCC(probe, rules(), R"([
{"service":"","client":"com.a","auth":2,"reason":2},
{"service":"kTCCServiceCamera","client":"com.b","auth":null,"reason":2},
{"service":"kTCCServiceCamera","client":"","auth":2,"reason":2},
{"service":"kTCCServiceCamera","client":"com.ok","auth":0,"reason":2}
])");
  // The skipped rows together count as one error, not one per row.
  EXPECT_EQ(probe.status, Status::format);
  EXPECT_EQ(probe.errors, 1);
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].name, "com.ok");
}

TEST(PrivacyDatabase, ToleratesInvalidUtf8AndRefusesOtherDocuments) {
  Probe repaired;
  // An invalid UTF-8 byte in a client keeps its row, so both rows are read and the status stays
  // ok.
  parseTCC(repaired, rules(),
           "[{\"service\":\"kTCCServiceCamera\",\"client\":\"com.\xff\",\"auth\":0,\"reason\":2},"
           "{\"service\":\"kTCCServiceCamera\",\"client\":\"com.good\",\"auth\":0,\"reason\":2}]");
  EXPECT_EQ(repaired.status, Status::ok);
  ASSERT_EQ(repaired.rows.size(), 2u);

  // An object instead of an array, an array of numbers, cut-off JSON or plain text each give
  // format with one error.
  for (const std::string bad : {"{\"service\":1}", "[1,2]", "[{\"service\":", "not json"}) {
    Probe probe;
    parseTCC(probe, rules(), bad);
    EXPECT_EQ(probe.status, Status::format) << bad;
    EXPECT_EQ(probe.errors, 1) << bad;
  }

  Probe empty;
  // Output of only a newline means no rows and is not an error.
  parseTCC(empty, rules(), "\n");
  EXPECT_EQ(empty.status, Status::ok);
  EXPECT_EQ(empty.errors, 0);
}

TEST(PrivacyDatabase, ReadsEachRowsLastValueOfAKeyAndOnlyAnArrayOfObjects) {
  const std::string camera = R"("service":"kTCCServiceCamera","client":"com.a","reason":2)";
  struct Case {
    std::string output;
    std::vector<std::string> rows;  // described, sorted; empty with `format` for refused output
    Status status;
  };
  // When a key repeats inside a row, the last value wins; 2.0 counts as 2; keys nested inside
  // other values do not override the row's own. An auth or client of the wrong type drops the row,
  // while an auth too large for any decision reads as unknown. Any element that is not an object,
  // or text after the array, refuses the whole output.
  const std::vector<Case> cases = {
      {"[{" + camera + R"(,"auth":0,"auth":2}])", {"user|com.a|Camera|allow|0|"}, Status::ok},
      {"[{" + camera + R"(,"auth":2.0,"extra":{"auth":0,"x":[1,{"y":null}]}}])",
       {"user|com.a|Camera|allow|0|"},
       Status::ok},
      {"[{" + camera + R"(,"auth":[2]}])", {}, Status::format},  // no usable decision
      {"[{" + camera + R"(,"auth":2,"client":{"id":"com.b"}}])", {}, Status::format},
      {"[{" + camera + R"(,"auth":18446744073709551615}])",
       {"user|com.a|Camera|unknown|0|"},
       Status::ok},
      {"[{" + camera + R"(,"auth":2},3])", {}, Status::format},
      {"[{" + camera + R"(,"auth":2},[]])", {}, Status::format},
      {"[{" + camera + R"(,"auth":2}] []")", {}, Status::format},
      {"[[{" + camera + R"(,"auth":2}]])", {}, Status::format},
      {"[]", {}, Status::ok},
  };
  for (const auto& c : cases) {
    Probe probe;
    parseTCC(probe, rules(), c.output);
    EXPECT_EQ(described(probe), c.rows) << c.output;
    EXPECT_EQ(probe.status, c.status) << c.output;
  }
}

TEST(PrivacyDatabase, ChoosesColumnsByName) {
  struct Case {
    std::string columns;
    std::string select;
    Counters counters;
  };
  // With auth_value present the columns are aliased to auth, reason and target, and each optional
  // column adds a counter. The legacy schema gives auth as 2*allowed, so allowed 1 becomes allow
  // (2) and 0 deny (0), with a NULL reason and an empty target.
  const std::vector<Case> cases = {
      {R"([{"name":"service"},{"name":"client"},{"name":"auth_value"},{"name":"auth_reason"},{"name":"indirect_object_identifier"}])",
       "SELECT service,client,auth_value AS auth,auth_reason AS reason,indirect_object_identifier "
       "AS target FROM access LIMIT 3001;",
       {{"modern_schema", 1}, {"has_auth_reason", 1}, {"indirect_target", 1}}},
      {R"([{"name":"service"},{"name":"client"},{"name":"allowed"},{"name":"prompt_count"}])",
       "SELECT service,client,2*allowed AS auth,NULL AS reason,'' AS target FROM access LIMIT "
       "3001;",
       {{"legacy_schema", 1}}},
  };
  for (const auto& c : cases) {
    Probe probe;
    const auto query = accessQuery(probe, c.columns);
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(*query, "PRAGMA trusted_schema=OFF; PRAGMA query_only=ON; " + c.select);
    EXPECT_EQ(probe.counters, c.counters);
  }
  Probe probe;
  // Without either decision column there is no query to run.
  EXPECT_FALSE(accessQuery(probe, R"([{"name":"service"},{"name":"client"}])").has_value());
}

// A fake Mac with privacy databases made by the real sqlite3 from the published schemas.
class PrivacyDatabaseOnDisk : public ::testing::Test {
 protected:
  // m_dir is declared before m_runner, so the temporary folder exists before the runner is given
  // its home path; host.runner points at the member runner, which lives as long as the fixture.
  PrivacyDatabaseOnDisk() : m_runner(m_dir / "home") {
    m_host.root = m_dir / "root";
    m_host.home = m_dir / "home";
    m_host.runner = &m_runner;
  }

  // The system database sits under the fake root, while the user database path is appended to the
  // fake home.
  std::string systemPath() const { return m_host.path(kPrivacyDatabase); }
  std::string userPath() const { return m_host.home + std::string(kPrivacyDatabase); }

  void makeDatabase(const std::string& path, const std::string& sql) const {
    // The parent folders are created first since sqlite3 creates only the file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const RunResult made =
        m_runner.run(Deadline::in(std::chrono::seconds(20)), std::chrono::seconds(20),
                     "/usr/bin/sqlite3", {path, "\n" + sql});  // a leading "--" reads as an option
    ASSERT_EQ(made.status, Status::ok) << made.err;
  }

  Probe run(void (*probeFunction)(Probe&, const ScanContext&), const std::string& source) const {
    // Each probe gets a fresh 25-second deadline and an empty optional last member.
    ScanContext context{m_host, rules(), Deadline::in(std::chrono::seconds(25)), std::nullopt};
    Probe probe;
    probe.source = source;
    probeFunction(probe, context);
    return probe;
  }

  // Declaration order matters: m_runner is built from m_dir, so m_dir must come first.
  TempDir m_dir;
  SpawnRunner m_runner;
  Host m_host;
};

TEST_F(PrivacyDatabaseOnDisk, ReadsTheCurrentSystemSchema) {
  // Client type 1 marks the path client; reasons 6, 2 and 3 give managed, user and user rows, and
  // the AppleEvents row carries a target that shows after the arrow.
  makeDatabase(systemPath(), sample("tcc/tccutil-fixture-69a89f352d-macos27.0.1-system.sql") + R"(
INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version)
  VALUES ('kTCCServiceSystemPolicyAllFiles', 'com.jamf.management.Jamf', 0, 2, 6, 1),
         ('kTCCServiceSystemPolicyAllFiles', '/usr/libexec/sshd-keygen-wrapper', 1, 2, 2, 1),
         ('kTCCServiceScreenCapture', 'us.zoom.xos', 0, 0, 3, 1),
         ('kTCCServiceMicrophone', CAST(X'636F6D2E6261645FFF' AS TEXT), 0, 2, 2, 1);
INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version,
                    indirect_object_identifier)
  VALUES ('kTCCServiceAppleEvents', 'com.b', 0, 2, 3, 1, 'com.apple.finder');
)");
  const Probe probe = run(probeSystemTCC, "systemTCC");
  EXPECT_EQ(probe.status, Status::ok);
  // Two reads: one for the column list and one for the rows.
  EXPECT_EQ(probe.read, 2);
  EXPECT_EQ(probe.errors, 0);
  // The invalid byte in one client comes out as the replacement character rather than dropping the
  // row.
  EXPECT_EQ(described(probe),
            (std::vector<std::string>{
                "managed|com.jamf.management.Jamf|SystemPolicyAllFiles|allow|3|Jamf Pro",
                "user|com.b \u2192 com.apple.finder|AppleEvents|allow|0|",
                "user|com.bad_\uFFFD|Microphone|allow|0|",
                "user|sshd-keygen-wrapper|SystemPolicyAllFiles|allow|0|",
                "user|us.zoom.xos|ScreenCapture|deny|0|",
            }));
  EXPECT_EQ(probe.counters.at("modern_schema"), 1);
  EXPECT_EQ(probe.counters.at("has_auth_reason"), 1);
  EXPECT_EQ(probe.counters.at("indirect_target"), 1);
}

TEST_F(PrivacyDatabaseOnDisk, ReadsTheUserDatabaseUnderTheHomeFolder) {
  makeDatabase(userPath(), sample("tcc/tccutil-fixture-f773496775-macos26.6.2-user.sql") + R"(
INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version)
  VALUES ('kTCCServiceCamera', 'com.user.app', 0, 2, 2, 1);
)");
  const Probe probe = run(probeUserTCC, "userTCC");
  EXPECT_EQ(probe.status, Status::ok);
  // Only the user's row appears, read from under the home folder.
  EXPECT_EQ(described(probe), (std::vector<std::string>{"user|com.user.app|Camera|allow|0|"}));
  // The system database is not there in this fake Mac.
  EXPECT_EQ(run(probeSystemTCC, "systemTCC").status, Status::missing);
}

TEST_F(PrivacyDatabaseOnDisk, ReadsTheLegacySchema) {
  makeDatabase(userPath(), sample("tcc/plaso-TCC-test-macos10.15-v15.schema.sql") + R"(
INSERT INTO access (service, client, client_type, allowed, prompt_count)
  VALUES ('kTCCServiceAccessibility', 'com.legacy.allowed', 0, 1, 0),
         ('kTCCServiceAccessibility', 'com.legacy.denied', 0, 0, 1);
)");
  const Probe probe = run(probeUserTCC, "userTCC");
  EXPECT_EQ(probe.status, Status::ok);
  // Legacy rows have no reason column, so both count as other decisions and come out as local.
  EXPECT_EQ(described(probe), (std::vector<std::string>{
                                  "local|com.legacy.allowed|Accessibility|allow|0|",
                                  "local|com.legacy.denied|Accessibility|deny|0|",
                              }));
  EXPECT_EQ(probe.counters.at("legacy_schema"), 1);
  EXPECT_EQ(probe.counters.at("other_decisions"), 2);
  EXPECT_FALSE(probe.counters.contains("has_auth_reason"));
}

TEST_F(PrivacyDatabaseOnDisk, ReadsThePublishedLegacyDatabase) {
  std::filesystem::create_directories(std::filesystem::path(userPath()).parent_path());
  std::filesystem::copy_file(samplePath("tcc/plaso-TCC-test-macos10.15-v15.db"), userPath());
  // Read-only permission is enough, since sqlite3 is run in read-only mode.
  std::filesystem::permissions(userPath(), std::filesystem::perms::owner_read);
  const Probe probe = run(probeUserTCC, "userTCC");
  EXPECT_EQ(probe.status, Status::ok);
  ASSERT_EQ(probe.rows.size(), 21u);
  EXPECT_EQ(probe.counters.at("other_decisions"), 21);
  // All 21 rows of the published database are allowed decisions.
  for (const Finding& row : probe.rows) EXPECT_EQ(row.state, "allow") << row.name;
  const auto rows = described(probe);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "local|com.google.Chrome|Camera|allow|0|"),
            rows.end());
}

TEST_F(PrivacyDatabaseOnDisk, RefusesWhatIsNotADatabaseFile) {
  // A table without either decision column.
  makeDatabase(systemPath(), "CREATE TABLE access (service TEXT, client TEXT);");
  // The column query runs (one read) but no select can be built, so the status is format with one
  // error.
  Probe probe = run(probeSystemTCC, "systemTCC");
  EXPECT_EQ(probe.status, Status::format);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_EQ(probe.read, 1);

  // A symbolic link in the database's place is never followed.
  std::filesystem::create_directories(std::filesystem::path(userPath()).parent_path());
  // A symbolic link at the user path is refused before sqlite3 runs, so nothing is read.
  std::filesystem::create_symlink(systemPath(), userPath());
  probe = run(probeUserTCC, "userTCC");
  EXPECT_EQ(probe.status, Status::format);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_EQ(probe.read, 0);
}

TEST(PrivacyDatabaseCommand, RunsSqliteReadOnlyWithFixedArguments) {
  TempDir dir;
  const std::string path = dir / "TCC.db";
  dir.write("TCC.db", "");
  const std::string guard = "PRAGMA trusted_schema=OFF; PRAGMA query_only=ON; ";
  FakeRunner runner;
  // FakeRunner answers only these exact argument lists: fixed flags, then the database path, then
  // the guarded query. An auth_value column alone leads to a NULL reason and an empty target in
  // the second query.
  runner.on("/usr/bin/sqlite3",
            {"-batch", "-init", "/dev/null", "-safe", "-readonly", "-json", path,
             guard + "SELECT name FROM pragma_table_info('access');"},
            FakeRunner::ok(R"([{"name":"auth_value"}])"));
  runner.on("/usr/bin/sqlite3",
            {"-batch", "-init", "/dev/null", "-safe", "-readonly", "-json", path,
             guard + "SELECT service,client,auth_value AS auth,NULL AS reason,'' AS target FROM "
                     "access LIMIT 3001;"},
            FakeRunner::ok(""));
  Host host;
  host.runner = &runner;
  Probe probe;
  tcc(probe, host, rules(), Deadline::in(std::chrono::seconds(25)), path);
  // Empty output from the second query means no rows, with both calls counted as reads.
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(runner.calls().size(), 2u);
  EXPECT_EQ(probe.read, 2);
  EXPECT_TRUE(probe.rows.empty());

  // A refusal from the tool (no full disk access) stops before the second query.
  FakeRunner refusing;
  refusing.on("/usr/bin/sqlite3",
              {"-batch", "-init", "/dev/null", "-safe", "-readonly", "-json", path,
               guard + "SELECT name FROM pragma_table_info('access');"},
              FakeRunner::failed(Status::denied, 1));
  host.runner = &refusing;
  Probe denied;
  tcc(denied, host, rules(), Deadline::in(std::chrono::seconds(25)), path);
  // The refusal's status is passed on to the probe and counted as cmd_denied.
  EXPECT_EQ(denied.status, Status::denied);
  EXPECT_EQ(refusing.calls().size(), 1u);
  EXPECT_EQ(denied.counters.at("cmd_denied"), 1);
}

}  // namespace
}  // namespace zorvan::worker
