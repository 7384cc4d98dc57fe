// Each program from start to exit in a pseudo-terminal, its last key typed
// ahead, beside an empty C program: time, peak memory and write calls.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Program {
  const char* name;
  const char* path;
  const char* typedAhead;  // the keys the run needs, typed before it starts
  int outputStatements;    // what the program writes as separate screen updates
};

const Program kEmpty{"empty C program", EMPTY_PROGRAM_PATH, "", 0};
const Program kPrograms[] = {
    {"loopsum", LOOPSUM_PATH, "k", 12},
    // 3 labels, the matrix twice (4 rows of 2 elements and a line end), the
    // vector (4 elements and a line end), the minimum and its index.
    {"matrows", MATROWS_PATH, "k", 3 + 2 * 12 + 5 + 2},
    // 3 output statements and the echo of the 2 keys of the line.
    {"piecewise", PIECEWISE_PATH, "2\rk", 5},
};

struct Measurement {
  double microseconds;
  long peakKilobytes;
};

// One run: fork, exec in a fresh terminal, wait; the output is drained after.
Measurement RunOnce(const Program& program, const std::vector<const char*>& prefix = {}) {
  int master, slave;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::exit(2);
  if (*program.typedAhead != '\0') {
    if (write(master, program.typedAhead, std::strlen(program.typedAhead)) < 0) std::exit(2);
  }
  std::vector<const char*> argv = prefix;
  argv.push_back(program.path);
  argv.push_back(nullptr);
  char* environment[] = {const_cast<char*>("TERM=xterm"), nullptr};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    execve(argv[0], const_cast<char**>(argv.data()), environment);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  char drain[4096];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(master, drain, sizeof drain) > 0) {
  }
  close(master);
  close(slave);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with 0\n", program.name);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::micro>(end - start).count(), usage.ru_maxrss};
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Write calls the program makes, counted by strace; -1 without strace.
int WriteCalls(const Program& program) {
  const char* strace = "/usr/bin/strace";
  if (access(strace, X_OK) != 0) return -1;
  char path[] = "/tmp/whole-run-strace-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  RunOnce(program, {strace, "-qq", "-e", "trace=write", "-o", path});
  std::ifstream trace(path);
  int writes = 0;
  std::string line;
  while (std::getline(trace, line)) writes += line.rfind("write(", 0) == 0;
  unlink(path);
  return writes;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  std::vector<const Program*> all = {&kEmpty};
  for (const Program& p : kPrograms) all.push_back(&p);
  std::vector<std::vector<double>> times(all.size());
  std::vector<std::vector<long>> peaks(all.size());
  for (const Program* p : all) RunOnce(*p);  // warm the caches
  // Interleaved, so that a change in the machine's load touches all alike.
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Measurement m = RunOnce(*all[i]);
      times[i].push_back(m.microseconds);
      peaks[i].push_back(m.peakKilobytes);
    }
  }
  const double emptyTime = Median(times[0]);
  const long emptyPeak = Median(peaks[0]);
  std::printf("%-16s %12s %8s %10s %8s %8s %11s\n", "program", "median us", "ratio", "peak kB",
              "ratio", "writes", "statements");
  for (std::size_t i = 0; i < all.size(); ++i) {
    const double t = Median(times[i]);
    const long peak = Median(peaks[i]);
    std::printf("%-16s %12.1f %7.2fx %10ld %7.2fx %8d %11d\n", all[i]->name, t, t / emptyTime, peak,
                static_cast<double>(peak) / static_cast<double>(emptyPeak),
                i == 0 ? 0 : WriteCalls(*all[i]), all[i]->outputStatements);
  }
  return 0;
}
