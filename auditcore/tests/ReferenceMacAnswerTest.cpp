// The worker's real answer for the reference Mac (generated at test time, scanned through the
// worker's test harness) must decode and validate here record by record: one word the worker
// writes outside the core's vocabularies would make the whole answer malformed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CatalogTestSupport.h"
#include "Probe.h"

extern char** environ;

namespace zorvan::auditcore {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ReferenceMacAnswer, EveryRecordOfTheWorkersAnswerDecodesAndIsValid) {
  testing::TempFolder folder;
  const std::string mac = folder.path().string() + "/mac";
  ASSERT_EQ(run({"/usr/bin/python3", ZORVAN_REFERENCE_MAC_SCRIPT, "--size", "small", "--now",
                 "1749988800", "--samples", ZORVAN_SAMPLES, mac},
                "/dev/null", folder.path().string() + "/make.out"),
            0);
  const std::string answerPath = folder.path().string() + "/answer.json";
  ASSERT_EQ(run({ZORVAN_HARNESS_BINARY, mac}, mac + "/request.json", answerPath), 0);

  const auto answer = nlohmann::json::parse(slurp(answerPath));
  ASSERT_TRUE(answer.contains("result"));
  ASSERT_EQ(answer["result"].size(), Probe::sources().size());
  std::size_t rows = 0;
  for (const auto& record : answer["result"]) {
    const std::string source = record.value("source", "");
    SCOPED_TRACE(source);
    const auto probe = Probe::decode(record);
    ASSERT_TRUE(probe.ok());
    EXPECT_TRUE(Probe::isValid(*probe));
    EXPECT_NE(probe->status, "off");  // the reference request is a deep scan
    rows += probe->rows.size();
  }
  EXPECT_GT(rows, 15u);
}

}  // namespace
}  // namespace zorvan::auditcore
