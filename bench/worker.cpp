// Two measurements of the worker:
// 1. Process start: one zorvan-core run answering a request that selects no task, as a ratio to
//    starting /bin/true the same number of times (the time of a request with every task, which
//    on this machine mostly waits for the tools that are missing here, is printed too).
// 2. A full deep scan of the large reference Mac (worker/tests/reference_mac) through the test
//    harness, as a ratio to a baseline that only reads the same files and starts the same tools
//    (sqlite3 with the same queries); wall and CPU time, and the scan's peak memory.
// The headline is the full-scan ratio of wall times.
// Usage: bench-worker [runs] [scans]   (defaults 100 and 3)
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Process.h"
#include "base/testing/TempFolder.h"
#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/runner.h"
#include "worker/coreworker/audit/profiles/privacy_database.h"

extern char** environ;

namespace {

struct Usage {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds of the process and the children it waited for
  long maxRssKib = 0;
};

// Runs argv with `input` on standard input and its output discarded; stops the bench when it
// cannot start or does not exit 0.
Usage runOnce(const std::vector<std::string>& argv, const std::string& input) {
  zorvan::base::RunOptions options;
  options.launch.program = argv[0];
  options.launch.arguments.assign(argv.begin() + 1, argv.end());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    options.launch.environment.emplace_back(*entry);
  }
  options.launch.input = zorvan::base::StreamTarget::pipe;
  options.launch.output = zorvan::base::StreamTarget::null;
  options.input = input;
  const auto start = std::chrono::steady_clock::now();
  const auto run = zorvan::base::runProcess(options);
  if (!run || !run->exit || !run->exit->exited(0) || !run->usage) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  Usage out;
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu = run->usage->cpuSeconds;
  out.maxRssKib = run->usage->maxRssKib;
  return out;
}

double secondsFor(int runs, const std::string& program, const std::string& input) {
  double total = 0;
  for (int i = 0; i < runs; ++i) total += runOnce({program}, input).wall;
  return total;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Waits for a forked child and takes its resource use, children included.
Usage waitFor(pid_t pid, std::chrono::steady_clock::time_point start) {
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child %d failed\n", static_cast<int>(pid));
    std::exit(1);
  }
  Usage out;
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu = seconds(use.ru_utime) + seconds(use.ru_stime);
  out.maxRssKib = use.ru_maxrss;
  return out;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// What the scan cannot do without: read every file of the fixture (the Mac's files and the tools'
// canned outputs) and run sqlite3 on both privacy databases with the probe's two queries.
void readAndQuery(const std::string& mac) {
  static std::vector<char> buffer(1 << 20);
  static long long total = 0;
  nftw(
      mac.c_str(),
      [](const char* path, const struct stat* facts, int type, FTW*) {
        if (type != FTW_F || !S_ISREG(facts->st_mode)) return 0;
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        ssize_t n = 0;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0) total += n;
        close(fd);
        return 0;
      },
      32, FTW_PHYS);

  using namespace zorvan::worker;
  const SpawnRunner runner(mac + "/root/Users/alice");
  const Deadline deadline = Deadline::in(std::chrono::seconds(25));
  for (const std::string& db :
       {mac + "/root/Library/Application Support/com.apple.TCC/TCC.db",
        mac + "/root/Users/alice/Library/Application Support/com.apple.TCC/TCC.db"}) {
    const auto columns = runner.run(
        deadline, std::chrono::seconds(8), "/usr/bin/sqlite3",
        sqliteArguments(db,
                        "PRAGMA trusted_schema=OFF; PRAGMA query_only=ON; SELECT name FROM "
                        "pragma_table_info('access');"));
    Probe scratch;
    const auto query = accessQuery(scratch, columns.out);
    const auto rows = runner.run(deadline, std::chrono::seconds(8), "/usr/bin/sqlite3",
                                 sqliteArguments(db, query.value_or("")));
    if (rows.status != Status::ok) std::exit(1);
  }
}

Usage median(std::vector<Usage> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Usage& a, const Usage& b) { return a.wall < b.wall; });
  Usage out = runs[runs.size() / 2];
  for (const Usage& run : runs) out.maxRssKib = std::max(out.maxRssKib, run.maxRssKib);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  const int scans = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string core = ZORVAN_CORE_BINARY;
  const std::string all = R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":[]}})";
  const std::string none =
      R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["none"]}})";

  secondsFor(3, core, all);  // warm the page cache
  const double baseline = secondsFor(runs, "/bin/true", "");
  const double empty = secondsFor(runs, core, all);
  const double nothing = secondsFor(runs, core, none);

  std::printf("runs                           %d\n", runs);
  std::printf("/bin/true                      %.3f ms/run\n", baseline * 1000 / runs);
  std::printf("zorvan-core, empty sources     %.3f ms/run\n", empty * 1000 / runs);
  std::printf("zorvan-core, no task selected  %.3f ms/run\n", nothing * 1000 / runs);
  std::printf("process start ratio            %.2f\n", nothing / baseline);

  // The large reference Mac, generated afresh into a private folder.
  const zorvan::testing::TempFolder folder;
  const std::string mac = (folder / "mac").string();
  const Usage made = runOnce({"/usr/bin/python3", ZORVAN_REFERENCE_MAC_SCRIPT, "--size", "large",
                              "--now", "1749988800", "--samples", ZORVAN_SAMPLES, mac},
                             "");
  std::printf("reference Mac generated        %.2f s\n", made.wall);
  const std::string request = readWholeFile(mac + "/request.json");

  std::vector<Usage> scanRuns;
  std::vector<Usage> baseRuns;
  for (int i = 0; i < scans + 1; ++i) {  // the first round warms the page cache
    const Usage scan = runOnce({ZORVAN_HARNESS_BINARY, mac}, request);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      readAndQuery(mac);
      _exit(0);
    }
    const Usage base = waitFor(child, start);
    if (i == 0) continue;
    scanRuns.push_back(scan);
    baseRuns.push_back(base);
  }

  const Usage scan = median(scanRuns);
  const Usage base = median(baseRuns);
  std::printf("scans                          %d (median)\n", scans);
  std::printf("full deep scan                 wall %.3f s  cpu %.3f s\n", scan.wall, scan.cpu);
  std::printf("baseline: read files + tools   wall %.3f s  cpu %.3f s\n", base.wall, base.cpu);
  std::printf("full scan cpu ratio            %.2f\n", scan.cpu / base.cpu);
  std::printf("worker peak_mib %ld\n", (scan.maxRssKib + 1023) / 1024);
  std::printf("worker ratio %.2f\n", scan.wall / base.wall);
  return 0;
}
