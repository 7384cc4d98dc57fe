// Each program from start to exit in a pseudo-terminal, its last key typed
// ahead, beside an empty C program: time, peak memory and write calls. Then
// the large inputs: a megabyte pasted into piecewise's prompt, and ten
// megabytes piped into it beside cat reading the same bytes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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

// An 80 × 25 pseudo-terminal, as a user's window.
void OpenTerminal(int& master, int& slave) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::exit(2);
}

// The forked child's part: the terminal made its controlling one and its
// standard streams, then the program, with TERM as a user's shell has it.
[[noreturn]] void ExecOnTerminal(int master, int slave, const char* const* argv) {
  char* environment[] = {const_cast<char*>("TERM=xterm"), nullptr};
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  close(master);
  close(slave);
  execve(argv[0], const_cast<char**>(argv), environment);
  _exit(127);
}

// One run: fork, exec in a fresh terminal, wait; the output is drained after.
Measurement RunOnce(const Program& program, const std::vector<const char*>& prefix = {}) {
  int master, slave;
  OpenTerminal(master, slave);
  if (*program.typedAhead != '\0') {
    if (write(master, program.typedAhead, std::strlen(program.typedAhead)) < 0) std::exit(2);
  }
  std::vector<const char*> argv = prefix;
  argv.push_back(program.path);
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) ExecOnTerminal(master, slave, argv.data());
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

double CpuMilliseconds(const rusage& usage) {
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Reads what the terminal shows until `text` has appeared (false at its end).
bool ReadUntil(int master, std::string& seen, const char* text) {
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Writes all bytes to the terminal's keyboard side, taking in what the
// program shows meanwhile so that neither side blocks the other.
void TypeAll(int master, const std::string& bytes, std::string& seen) {
  std::size_t done = 0;
  char buffer[4096];
  while (done < bytes.size()) {
    pollfd p[2] = {{master, POLLOUT, 0}, {master, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents & POLLIN) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
    }
    if (p[0].revents & POLLOUT) {
      const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  }
}

// CPU time (ms) of one piecewise run whose prompt gets a megabyte pasted.
double PasteCpuMilliseconds() {
  int master, slave;
  OpenTerminal(master, slave);
  const char* const argv[] = {PIECEWISE_PATH, nullptr};
  const pid_t child = fork();
  if (child == 0) ExecOnTerminal(master, slave, argv);
  close(slave);
  std::string seen;
  // Pasted into the raw terminal only: before that it would still be cooked.
  if (!ReadUntil(master, seen, "x = ")) std::exit(2);
  TypeAll(master, std::string(1 << 20, '0') + "\r", seen);
  if (!ReadUntil(master, seen, "f = ")) std::exit(2);
  TypeAll(master, "k", seen);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "piecewise did not exit with 0 after the paste\n");
    std::exit(1);
  }
  return CpuMilliseconds(usage);
}

struct PipedRun {
  double milliseconds;
  double cpuMilliseconds;
};

// What a run wrote to its standard output, from the memory file it went to.
std::string ReadBack(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// One run with no terminal at all, the bytes piped into its standard input.
// Its standard output is thrown away, or checked for `expected` when given.
PipedRun RunPiped(const char* path, const std::string& input, const char* expected) {
  int in[2];
  if (pipe(in) != 0) std::exit(2);
  const int output =
      expected != nullptr ? memfd_create("piped-run-output", 0) : open("/dev/null", O_WRONLY);
  if (output < 0) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal
    dup2(in[0], 0);
    dup2(output, 1);
    close(in[0]);
    close(in[1]);
    close(output);
    char* argv[] = {const_cast<char*>(path), nullptr};
    char* environment[] = {nullptr};
    execve(path, argv, environment);
    _exit(127);
  }
  close(in[0]);
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;  // the program has stopped reading
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with 0 on piped input\n", path);
    std::exit(1);
  }
  if (expected != nullptr && ReadBack(output).find(expected) == std::string::npos) {
    std::fprintf(stderr, "%s did not print \"%s\" for its piped input\n", path, expected);
    std::exit(1);
  }
  close(output);
  return {std::chrono::duration<double, std::milli>(end - start).count(), CpuMilliseconds(usage)};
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

// Ten megabytes through a pipe, piecewise beside cat on the same bytes.
void ReportLargeInputs(int runs) {
  constexpr std::size_t kTenMegabytes = 10u << 20;
  // A piped line is taken whole, so the 2 behind ten megabytes of blanks is read.
  const struct {
    const char* name;
    const char* path;
    std::string input;
    const char* fLine;  // nullptr: the output is not looked at
  } cases[] = {
      {"cat", "/bin/cat", "2 " + std::string(kTenMegabytes, 'a') + "\n", nullptr},
      {"piecewise, 2 then text", PIECEWISE_PATH, "2 " + std::string(kTenMegabytes, 'a') + "\n",
       "\r\nf =  0.997\r\n"},
      {"piecewise, blanks then 2", PIECEWISE_PATH, std::string(kTenMegabytes, ' ') + "2\n",
       "\r\nf =  0.997\r\n"},
  };
  std::vector<std::vector<double>> times(std::size(cases)), cpu(std::size(cases));
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const PipedRun run = RunPiped(cases[i].path, cases[i].input, cases[i].fLine);
      times[i].push_back(run.milliseconds);
      cpu[i].push_back(run.cpuMilliseconds);
    }
  }
  std::printf("\n%-26s %12s %8s %12s %8s\n", "10 MiB piped in", "median ms", "ratio", "cpu ms",
              "ratio");
  const double catTime = Median(times[0]);
  const double catCpu = Median(cpu[0]);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const double t = Median(times[i]);
    const double c = Median(cpu[i]);
    std::printf("%-26s %12.1f %7.1fx %12.1f %7.1fx\n", cases[i].name, t, t / catTime, c,
                c / std::max(catCpu, 0.001));
  }
  std::vector<double> paste;
  for (int r = 0; r < runs; ++r) paste.push_back(PasteCpuMilliseconds());
  std::printf("\n1 MiB pasted into piecewise's prompt: %.1f ms of CPU time (median)\n",
              Median(paste));
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the benchmark
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const int largeRuns = argc > 2 ? std::atoi(argv[2]) : 5;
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
  if (largeRuns > 0) ReportLargeInputs(largeRuns);
  return 0;
}
