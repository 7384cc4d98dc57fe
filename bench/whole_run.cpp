// Each program from start to exit in a pseudo-terminal, its last key typed
// ahead, beside an empty C program: time, peak memory and write calls. Then
// the large inputs: ten megabytes read by piecewise from a file, its echo
// written to a file, beside cat copying the same file, and a megabyte pasted
// into piecewise's prompt.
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
#include <iterator>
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

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char* const kStrace = "/usr/bin/strace";

// The write calls an strace log of trace=write holds, the file removed after:
// one a line, behind the process id where -f follows the children.
int WritesInTrace(const std::string& trace) {
  std::ifstream lines(trace);
  int writes = 0;
  std::string line;
  while (std::getline(lines, line)) writes += line.find("write(") != std::string::npos;
  unlink(trace.c_str());
  return writes;
}

// Write calls the program makes, counted by strace; -1 without strace.
int WriteCalls(const Program& program) {
  if (access(kStrace, X_OK) != 0) return -1;
  char path[] = "/tmp/whole-run-strace-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  RunOnce(program, {kStrace, "-qq", "-e", "trace=write", "-o", path});
  return WritesInTrace(path);
}

struct FileRun {
  double milliseconds;
  double cpuMilliseconds;
};

// One run with no terminal at all, standard input and output regular files,
// as `program < input > output` or `cat input > output` in a shell.
FileRun RunOnFiles(const std::vector<const char*>& argv, const std::string& input,
                   const std::string& output) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    close(in);
    close(out);
    char* environment[] = {nullptr};
    execve(argv[0], const_cast<char**>(argv.data()), environment);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with 0 on %s\n", argv[0], input.c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), CpuMilliseconds(usage)};
}

// The last count bytes of a file, read from there alone: the output is ten
// megabytes. A shorter file gives none, so it fails a check of its end.
std::string Tail(const std::string& path, std::size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string text(count, '\0');
  if (!file.seekg(-static_cast<std::streamoff>(count), std::ios::end)) return {};
  file.read(text.data(), static_cast<std::streamsize>(count));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

// Write calls of one run of piecewise on the file, counted by strace; -1
// without strace.
int WriteCallsOnFiles(const std::string& input, const std::string& output) {
  if (access(kStrace, X_OK) != 0) return -1;
  const std::string trace = output + ".trace";
  RunOnFiles(
      {kStrace, "-qq", "-f", "-e", "trace=write", "-o", trace.c_str(), PIECEWISE_PATH, nullptr},
      input, output);
  return WritesInTrace(trace);
}

// Ten megabytes in a file read by piecewise, its echo to a file, beside
// `cat file > output` on the same bytes; the runs of all interleaved.
void ReportLargeInputs(int runs) {
  constexpr std::size_t kTenMegabytes = 10u << 20;
  char directory[] = "/tmp/whole-run-XXXXXX";
  if (mkdtemp(directory) == nullptr) std::exit(2);
  const std::string output = std::string(directory) + "/output";
  // A piped line is taken whole, so the 2 behind ten megabytes of blanks is read.
  const struct {
    const char* name;
    std::string text;
  } inputs[] = {
      {"2, then text", "2 " + std::string(kTenMegabytes, 'x') + "\n"},
      {"blank lines, then 2", std::string(kTenMegabytes, '\n') + "2\n"},
      {"blanks, then 2", std::string(kTenMegabytes, ' ') + "2\n"},
  };
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    paths.push_back(std::string(directory) + "/input" + std::to_string(i));
    std::ofstream(paths.back(), std::ios::binary) << inputs[i].text;
  }
  // Per input: cat, then piecewise.
  std::vector<std::vector<double>> times(2 * std::size(inputs)), cpu(2 * std::size(inputs));
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
      for (int program = 0; program < 2; ++program) {
        const FileRun run =
            program == 0 ? RunOnFiles({"/bin/cat", paths[i].c_str(), nullptr}, paths[i], output)
                         : RunOnFiles({PIECEWISE_PATH, nullptr}, paths[i], output);
        if (program == 1 && Tail(output, 14) != "\r\nf =  0.997\r\n") {
          std::fprintf(stderr, "piecewise did not print f for 2 on %s\n", inputs[i].name);
          std::exit(1);
        }
        times[2 * i + program].push_back(run.milliseconds);
        cpu[2 * i + program].push_back(run.cpuMilliseconds);
      }
    }
  }
  std::printf("\n%-40s %10s %8s %10s %8s %8s\n", "10 MiB from a file to a file", "median ms",
              "ratio", "cpu ms", "ratio", "writes");
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    const double catTime = Median(times[2 * i]);
    const double catCpu = Median(cpu[2 * i]);
    for (int program = 0; program < 2; ++program) {
      const double t = Median(times[2 * i + program]);
      const double c = Median(cpu[2 * i + program]);
      const std::string name =
          std::string(program == 0 ? "cat FILE > OUT, " : "piecewise, ") + inputs[i].name;
      std::printf("%-40s %10.1f %7.1fx %10.1f %7.1fx %8d\n", name.c_str(), t, t / catTime, c,
                  c / std::max(catCpu, 0.001),
                  program == 0 ? 0 : WriteCallsOnFiles(paths[i], output));
    }
  }
  for (const std::string& path : paths) unlink(path.c_str());
  unlink(output.c_str());
  rmdir(directory);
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
