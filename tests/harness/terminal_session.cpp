/*
 * Runs a program under test on a pseudo-terminal and shows its output on a libvterm screen. The
 * constructor forks a session leader that plays the shell; the leader forks the program and
 * reports its stops, continuations and end through a pipe. The waiting methods poll that pipe or
 * the screen and call Pump in between, which moves output from the master into raw_ and the
 * emulated screen. Nothing drains the terminal in the background, so the screen is as old as the
 * last Pump. RunWithoutTerminal is the counterpart on plain pipes, with no session object.
 */
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// A cross build's emulator (empty in a native build): it runs the programs
// under test where the kernel has no handler for the target's files.
constexpr std::string_view kTargetEmulator = TARGET_EMULATOR;

// The emulator's own line when the program it runs dies by a signal that
// dumps core: the emulator's word, not the program's, so it never reaches the
// screen. It is written whole, in one write.
void DropEmulatorReports(std::string& bytes) {
  if (kTargetEmulator.empty()) return;
  constexpr std::string_view kReport = "qemu: uncaught target signal ";
  // Repeats because one read may hold several reports. Each is cut through its newline, or to the
  // end of the bytes if there is none, so the text around it joins up.
  for (std::size_t at; (at = bytes.find(kReport)) != std::string::npos;) {
    const std::size_t end = bytes.find('\n', at);
    bytes.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
}

// The returned pointers lead into `storage`, which must stay alive and unchanged until the exec.
// With `inherit` false only `extra` and TERM are passed on.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& extra,
                                    std::vector<std::string>& storage, bool inherit = true) {
  storage.clear();
  for (char** e = environ; inherit && *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // The TERM of whoever runs the tests is never inherited: it comes from `extra` or is the
    // default below, so results do not depend on the developer's terminal.
    bool overridden = name == "TERM";
    for (const std::string& x : extra) overridden |= x.substr(0, x.find('=')) == name;
    if (!overridden) storage.push_back(entry);
  }
  bool hasTerm = false;
  for (const std::string& x : extra) {
    storage.push_back(x);
    hasTerm |= x.rfind("TERM=", 0) == 0;
  }
  if (!hasTerm) storage.push_back("TERM=xterm-256color");
  std::vector<char*> pointers;
  // Pointers are taken only once `storage` is complete, since a later push_back could move the
  // strings.
  for (std::string& s : storage) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program's argument vector, made before the fork so the child allocates
// nothing, behind the emulator's name (null without one): where the kernel
// cannot run a target file itself, the same vector starts the emulator.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  char* emulator = kTargetEmulator.empty() ? nullptr : const_cast<char*>(kTargetEmulator.data());
  std::vector<char*> argv = {emulator, const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Slot 0 of argv is the emulator's and the program's own vector starts at slot 1. A successful
// execve does not return, so the second one runs only after the kernel refused the file's format;
// 127 is what shells report for a command they cannot run.
[[noreturn]] void ExecProgram(std::vector<char*>& argv, std::vector<char*>& environment) {
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT must not leave core files behind
  // An ignored signal stays ignored across exec, and RunWithoutTerminal ignores SIGPIPE in the
  // test process, so the default is put back here.
  signal(SIGPIPE, SIG_DFL);
  execve(argv[1], argv.data() + 1, environment.data());
  if (errno == ENOEXEC && argv[0] != nullptr) execve(argv[0], argv.data(), environment.data());
  _exit(127);
}

ExitStatus StatusOf(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// In a forked child: descriptors 3 up to `end` (excluded) open on /dev/null,
// the limit on open files raised to the hard one if it is too low for them.
void OccupyDescriptorsBelow(int end) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Leaves 64 descriptors above the occupied ones for the program itself: an `end` of 1024 asks
  // for a limit of 1088. The hard limit caps it, as an ordinary process cannot go beyond that.
  const rlim_t wanted = static_cast<rlim_t>(end) + 64;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
    files.rlim_cur = std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const int null = open("/dev/null", O_RDONLY);
  for (int fd = 3; fd < end; ++fd) {
    // Copies made by dup2 carry no close-on-exec flag, so the program inherits them. The one that
    // open returned is already in place.
    if (fd != null) dup2(null, fd);
  }
}

// What a Latin-1 terminal shows for the bytes, in the UTF-8 libvterm reads:
// each byte is the code point of its value.
std::string Latin1AsUtf8(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// Reads until nothing is left instead of asking for the size, because files under /proc report a
// size of zero. A file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// Bytes as C would write them, so control codes show in a test's message.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Unsigned, or bytes from 0x80 up could count as negative. The backslash is escaped too, as
    // \x5C, so a literal one cannot be mistaken for the start of a code.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\\' || byte < 0x20 || byte >= 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

// What the kernel says a live process is doing: its state and where it waits.
std::string ProcessState(pid_t pid) {
  const char state = StateOf(pid);
  if (state == 0) return "is gone";
  const std::string directory = "/proc/" + std::to_string(pid) + "/";
  std::string syscall = ReadWholeFile(directory + "syscall");
  // The kernel's line is the call's number followed by its arguments; only the number is kept.
  syscall = syscall.substr(0, syscall.find(' '));
  return std::string("is in state ") + state + ", waiting in " +
         ReadWholeFile(directory + "wchan") + ", system call " + syscall;
}

// Where in its code a live process waits, as gdb shows it, if gdb is there.
std::string UserStack(pid_t pid) {
  const std::string command = "timeout 60 gdb -nx -batch -p " + std::to_string(pid) +
                              " -ex 'thread apply all bt' 2>/dev/null | grep '^#'";
  std::string stack;
  if (FILE* gdb = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, gdb) != nullptr) stack += line;
    pclose(gdb);
  }
  return stack.empty() ? "" : "; its stack:\n" + stack;
}

}  // namespace

TerminalSession::TerminalSession(const std::string& program, SessionOptions options)
    : rows_(options.rows),
      columns_(options.columns),
      latin1_(options.latin1),
      answersQueries_(options.answersQueries),
      reflowsRows_(options.reflowsRows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // A program started elsewhere by the test process must not hold the master, or HangUp would not
  // hang up the terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (options.userSettings) {
    termios settings{};
    tcgetattr(slave_, &settings);
    options.userSettings(settings);
    tcsetattr(slave_, TCSANOW, &settings);
  }
  // Taken after userSettings has run, so a restored terminal means the user's settings, not the
  // system's defaults.
  tcgetattr(slave_, &before_);

  int outputFd = -1;
  if (options.standardOutputToFile) {
    char path[] = "/tmp/terminal-session-stdout-XXXXXX";
    outputFd = mkstemp(path);
    outputPath_ = path;
  }
  std::vector<std::string> storage;
  std::vector<char*> environment =
      ChildEnvironment(options.environment, storage, options.inheritEnvironment);
  std::vector<char*> argv = ArgumentVector(program, options.arguments);

  // Has to come before Type at the end, which may pump output into the screen.
  StartTerminal();

  int events[2];
  if (pipe2(events, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  shell_ = fork();
  if (shell_ == 0) {
    // The session leader: like a shell, it owns the terminal, starts the
    // program as a foreground job in a process group of its own, and reports
    // what becomes of the job. It ignores the hang-up and stays silent.
    close(events[0]);
    close(master_);  // only the terminal's window holds the master
    // Only a session leader without a controlling terminal can acquire one, so setsid comes first.
    // If the job is to lead its own session, the terminal is left for it to take.
    setsid();
    if (!options.leadsItsOwnSession) ioctl(slave_, TIOCSCTTY, 0);
    signal(SIGHUP, SIG_IGN);
    // The leader is in the background once the job has the terminal, and a tcsetpgrp from there
    // would stop it with SIGTTOU.
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      if (options.leadsItsOwnSession) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
      } else if (options.withoutControllingTerminal) {
        setsid();
      } else {
        // Both the job and the leader set the group and hand over the terminal, since either may
        // run first after the fork. The job is thus in the foreground before it execs, and before
        // the leader sends its first record.
        setpgid(0, 0);
        tcsetpgrp(slave_, getpid());
      }
      // Undoes what the leader ignores, since ignored signals would stay ignored in the program.
      signal(SIGHUP, SIG_DFL);
      signal(SIGTTOU, SIG_DFL);
      dup2(slave_, STDIN_FILENO);
      dup2(options.standardOutput >= 0 ? options.standardOutput
           : outputFd >= 0             ? outputFd
                                       : slave_,
           STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      if (options.standardInputFromNull) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
      }
      // Closes what was inherited from the test process, the pipe and the spare slave included. It
      // must follow the dup2 calls, which still need those descriptors, and precede
      // OccupyDescriptorsBelow, whose work it would undo.
      for (int fd = 3; fd < 256; ++fd) close(fd);
      if (options.descriptorsOpenBelow > 0) OccupyDescriptorsBelow(options.descriptorsOpenBelow);
      // After the resets above, so that a SIGHUP listed here stays ignored.
      for (const int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
      ExecProgram(argv, environment);
    }
    if (!options.withoutControllingTerminal && !options.leadsItsOwnSession) {
      setpgid(job, job);
      tcsetpgrp(slave_, job);
    }
    // The first record carries the job's process id, which the constructor is waiting for; later
    // ones carry an event and its wait status.
    int record[2] = {job, 0};
    if (write(events[1], record, sizeof record) < 0) _exit(1);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED | WCONTINUED) != job) _exit(1);
      record[0] = WIFSTOPPED(status)     ? static_cast<int>(JobEvent::kStopped)
                  : WIFCONTINUED(status) ? static_cast<int>(JobEvent::kContinued)
                  : WIFEXITED(status)    ? static_cast<int>(JobEvent::kExited)
                                         : static_cast<int>(JobEvent::kSignalled);
      record[1] = status;
      if (write(events[1], record, sizeof record) < 0) _exit(1);
      // The end is the last record. _exit keeps this copy of the test process from running its
      // exit handlers or flushing its buffered output a second time.
      if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
    }
  }
  // With this end closed, the leader's death reads as end of file instead of leaving the read
  // below waiting for ever.
  close(events[1]);
  jobEvents_ = events[0];
  int first[2];
  if (read(jobEvents_, first, sizeof first) != sizeof first) {
    throw std::runtime_error("the program did not start");
  }
  program_ = first[0];
  if (outputFd >= 0) close(outputFd);
  if (!options.typeAhead.empty()) Type(options.typeAhead);
}

TerminalSession::~TerminalSession() {
  // Once the end has been seen, the process id may belong to another process, so it is not
  // signalled.
  if (!ended_) kill(program_, SIGKILL);
  kill(shell_, SIGKILL);
  waitpid(shell_, nullptr, 0);
  close(jobEvents_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (!outputPath_.empty()) unlink(outputPath_.c_str());
}

void TerminalSession::Type(std::string_view bytes) {
  // The kernel may take only part of the bytes, and the rest goes in the next round. Pumping
  // before a retry lets a program that is stuck writing get on and read its input. Any other error
  // drops the rest silently.
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        Pump(5);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void TerminalSession::SendSignal(int signal) {
  // Reaches the program alone, not its whole process group as a typed Ctrl-C does.
  kill(program_, signal);
}

// Sizes the screen from rows_ and columns_, which must be set beforehand. screen_ belongs to
// vterm_ and dies with it, so both are replaced together. libvterm needs the reset before the
// screen is used.
void TerminalSession::StartTerminal() {
  if (vterm_ != nullptr) vterm_free(vterm_);
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
  if (answersQueries_) vterm_output_set_callback(vterm_, &TerminalSession::Answer, this);
}

// libvterm calls this while Pump feeds it a query, and the reply goes into the master as if typed.
// `session` is the object StartTerminal registered.
void TerminalSession::Answer(const char* bytes, size_t count, void* session) {
  const int master = static_cast<TerminalSession*>(session)->master_;
  while (count > 0) {
    const ssize_t n = write(master, bytes, count);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
    }
  }
}

// Each row as its cells' text, re-wrapped at the new width onto a new screen:
// rows that no longer fit go up out of sight, the cursor's row stays seen.
void TerminalSession::Reflow(int rows, int columns) {
  // Read before StartTerminal below frees the old screen. Only text is carried over; colours and
  // terminal modes start afresh.
  const auto [cursorRow, cursorColumn] = Cursor();
  std::vector<std::string> wrapped;  // each row's text at the new width
  int newCursorRow = 0, newCursorColumn = 0;
  for (int row = 0; row < rows_; ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      std::string text;
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        AppendUtf8(text, cell.chars[i]);
      }
      cells.push_back(cell.chars[0] == 0 ? " " : text);
      if (cell.width == 2) {  // its second cell holds nothing of its own
        // The empty entry keeps an index into `cells` equal to the screen column, which the cursor
        // arithmetic relies on.
        cells.emplace_back();
        ++column;
      }
    }
    while (!cells.empty() && cells.back() == " ") cells.pop_back();
    // The cursor may stand beyond the last text, as after a prompt "> " whose blank was just
    // trimmed: one cell is left, but the row counts as two wide.
    const size_t used =
        row == cursorRow ? std::max(cells.size(), size_t(cursorColumn)) : cells.size();
    const size_t first = wrapped.size();
    // `at == 0` gives an empty row its one line. A row of 25 cells at width 10 starts lines at 0,
    // 10 and 20.
    for (size_t at = 0; at == 0 || at < used; at += static_cast<size_t>(columns)) {
      std::string text;
      for (size_t i = at; i < std::min(used, at + columns) && i < cells.size(); ++i)
        text += cells[i];
      wrapped.push_back(text);
    }
    if (row == cursorRow) {
      newCursorRow = static_cast<int>(first) + cursorColumn / columns;
      newCursorColumn = cursorColumn % columns;
      // A cursor at column 20 behind 20 cells, at width 10, belongs at the start of a third line,
      // while the loop made only two.
      if (newCursorRow >= static_cast<int>(wrapped.size())) wrapped.emplace_back();
    }
  }
  const int out = std::max(0, newCursorRow - (rows - 1));
  rows_ = rows;
  columns_ = columns;
  StartTerminal();
  std::string drawn;
  for (int row = 0; row < rows && row + out < static_cast<int>(wrapped.size()); ++row) {
    // Each row is placed by its own cursor address, which counts from 1, so drawing never scrolls
    // the screen.
    drawn += "\x1b[" + std::to_string(row + 1) + ";1H" + wrapped[static_cast<size_t>(row + out)];
  }
  drawn += "\x1b[" + std::to_string(newCursorRow - out + 1) + ";" +
           std::to_string(newCursorColumn + 1) + "H";
  vterm_input_write(vterm_, drawn.data(), drawn.size());
}

// Nothing is pumped in here, so output still waiting in the terminal is drawn at the new size.
void TerminalSession::Resize(int rows, int columns) {
  if (reflowsRows_) {
    Reflow(rows, columns);
  } else {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the foreground job
}

bool TerminalSession::PutSettings(const termios& settings) {
  return tcsetattr(slave_, TCSANOW, &settings) == 0;
}

bool TerminalSession::ProgramExists() const {
  // Signal 0 only checks. An error other than ESRCH, such as a lack of permission, still means the
  // process is there.
  return kill(program_, 0) == 0 || errno != ESRCH;
}

// Takes one record off the pipe; false means the time ran out or the leader is gone. The pipe is
// looked at before the clock, so a timeout of zero still fetches a record that is already there.
// Pumping meanwhile keeps the program from blocking on a full terminal.
bool TerminalSession::NextJobEvent(std::chrono::milliseconds timeout, JobEvent& event,
                                   int& status) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pollfd p{jobEvents_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      int record[2];
      if (read(jobEvents_, record, sizeof record) != sizeof record) return false;
      event = static_cast<JobEvent>(record[0]);
      status = record[1];
      return true;
    }
    if (Clock::now() >= deadline) return false;
    Pump(10);
  }
}

// Events of other kinds are consumed on the way, and each one starts the timeout anew.
bool TerminalSession::WaitForJobEvent(JobEvent wanted, std::chrono::milliseconds timeout) {
  JobEvent event;
  int status;
  while (NextJobEvent(timeout, event, status)) {
    if (event == wanted) return true;
  }
  return false;
}

bool TerminalSession::WaitForStop(std::chrono::milliseconds timeout) {
  return WaitForJobEvent(JobEvent::kStopped, timeout);
}

bool TerminalSession::WaitForContinue(std::chrono::milliseconds timeout) {
  return WaitForJobEvent(JobEvent::kContinued, timeout);
}

void TerminalSession::HangUp() {
  // The leader closed its copy after the fork, so this is the last master and the kernel hangs up
  // the terminal. The -1 turns later Pump calls into plain sleeps.
  close(master_);
  master_ = -1;
  close(slave_);
  slave_ = -1;
}

void TerminalSession::Pump(int timeoutMs) {
  if (master_ < 0) {
    if (timeoutMs > 0) usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return;
  }
  pollfd p{master_, POLLIN, 0};
  // The timeout covers only the wait for the first bytes; after that the loop takes what is there
  // and stops as soon as nothing is ready.
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    std::string bytes(buffer, static_cast<size_t>(n));
    DropEmulatorReports(bytes);
    // Keeps the bytes as the program wrote them, before any Latin-1 conversion for the screen.
    raw_.append(bytes);
    if (latin1_) bytes = Latin1AsUtf8(bytes);
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    pollfd again{master_, POLLIN, 0};
    if (poll(&again, 1, 0) <= 0) return;
  }
}

bool TerminalSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitForScreen(
      [&](const std::vector<std::string>& screen) {
        return std::any_of(screen.begin(), screen.end(), [&](const std::string& row) {
          return row.find(text) != std::string::npos;
        });
      },
      timeout);
}

bool TerminalSession::WaitForRow(int row, std::string_view text,
                                 std::chrono::milliseconds timeout) {
  return WaitForScreen(
      [&](const std::vector<std::string>& screen) {
        // Rows count from 0 and must lie on the screen. The whole row has to match, and Screen
        // trims trailing blanks, so `text` must not end in one.
        return screen[static_cast<size_t>(row)] == text;
      },
      timeout);
}

bool TerminalSession::WaitForScreen(
    const std::function<bool(const std::vector<std::string>&)>& condition,
    std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the clock, so the condition is tried at least once, even with a timeout of
    // zero.
    if (condition(Screen())) return true;
    if (Clock::now() >= deadline) return false;
    Pump(10);
  }
}

std::string TerminalSession::Diagnosis() {
  std::string fate;
  JobEvent event;
  int status = 0;
  // Events read here are gone from the pipe, so an end is stored for WaitForExit to return later.
  while (!ended_ && NextJobEvent(0ms, event, status)) {
    if (event == JobEvent::kExited || event == JobEvent::kSignalled) {
      ended_ = true;
      endStatus_ = status;
      waitpid(shell_, nullptr, 0);
    }
  }
  Pump(20);
  if (!ended_) {
    fate = ProcessState(program_) + UserStack(program_);
  } else if (WIFEXITED(endStatus_)) {
    fate = "exited with " + std::to_string(WEXITSTATUS(endStatus_));
  } else {
    fate = "was ended by signal " + std::to_string(WTERMSIG(endStatus_));
  }
  constexpr size_t kShown = 2000;
  // Only the tail is shown: of 5000 bytes, those from 3000 on.
  const std::string_view wrote =
      std::string_view(raw_).substr(raw_.size() > kShown ? raw_.size() - kShown : 0);
  return "the program " + fate + "; it wrote " + std::to_string(raw_.size()) + " bytes: \"" +
         Escaped(wrote) + "\"";
}

// Stops and continuations are skipped, each starting the timeout anew. On a time-out the program
// is left running, for Diagnosis to inspect and the destructor to kill.
ExitStatus TerminalSession::WaitForExit(std::chrono::milliseconds timeout) {
  if (ended_) return StatusOf(endStatus_);  // a diagnosis already saw the end
  JobEvent event;
  int status = 0;
  while (NextJobEvent(timeout, event, status)) {
    if (event != JobEvent::kExited && event != JobEvent::kSignalled) continue;
    ended_ = true;
    endStatus_ = status;
    waitpid(shell_, nullptr, 0);
    Pump(0);
    Pump(20);  // whatever it wrote last
    return StatusOf(status);
  }
  ExitStatus late;
  late.timedOut = true;
  return late;
}

std::vector<std::string> TerminalSession::Screen() const {
  std::vector<std::string> rows;
  for (int row = 0; row < rows_; ++row) {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        AppendUtf8(text, cell.chars[i]);
      }
    }
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::pair<int, int> TerminalSession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row, position.col};
}

termios TerminalSession::SettingsNow() const {
  // Stays all zeros if the call fails, as it does after HangUp.
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

std::string TerminalSession::StandardOutput() const {
  return ReadWholeFile(outputPath_);
}

std::string TerminalSession::UnreadInput() {
  // Read the queue in non-canonical mode so a partial line shows too.
  termios settings = SettingsNow();
  termios raw = settings;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  // With both at zero a read returns at once, so the loop ends when the queue is empty. What it
  // reads is consumed and no longer reaches the program.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string unread;
  char buffer[256];
  ssize_t n;
  while ((n = read(slave_, buffer, sizeof buffer)) > 0) unread.append(buffer, size_t(n));
  tcsetattr(slave_, TCSANOW, &settings);
  return unread;
}

// Compares the flags and control characters one by one; the line discipline and the separate speed
// fields are left out.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string DescribeSettings(const termios& t) {
  char text[160];
  std::snprintf(text, sizeof text, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o vmin=%d vtime=%d",
                t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
  return text;
}

std::vector<std::string> StatFields(pid_t pid) {
  const std::string text = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold blanks and parentheses, so the last one counts: "42 (a
  // (b) c) S 1" gives "S" and "1", with the state first.
  const std::size_t end = text.rfind(')');
  std::vector<std::string> fields;
  if (end == std::string::npos) return fields;
  std::istringstream words(text.substr(end + 2));
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

char StateOf(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.empty() ? 0 : fields[0][0];
}

// Writes one to three bytes, which covers code points up to 0xFFFF: 0xE9 becomes C3 A9, and 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& bytes, char32_t c) {
  if (c < 0x80) {
    bytes += static_cast<char>(c);
    return;
  }
  if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
  } else {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  bytes += static_cast<char>(0x80 | (c & 0x3F));
}

// Does what a terminal's output processing does to a newline. A "\r\n" already in the text becomes
// "\r\r\n".
std::string WithCrLf(const std::string& text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

PlainRun RunWithoutTerminal(const std::string& program, std::string_view input,
                            std::chrono::milliseconds timeout,
                            const std::vector<std::string>& arguments) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> storage;
  std::vector<char*> environment = ChildEnvironment({}, storage);
  std::vector<char*> argv = ArgumentVector(program, arguments);
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // Includes the child's copy of the input pipe's write end; while that stayed open, the program
    // would never see the end of its input.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    ExecProgram(argv, environment);
  }
  // The child's ends are closed here so that the reads below meet end of file once the program is
  // done.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a program that has already ended would otherwise kill the test process. The setting
  // stays in force after the call.
  signal(SIGPIPE, SIG_IGN);
  if (write(in[1], input.data(), input.size()) < 0) {
    // the program may have ended without reading
  }
  close(in[1]);

  PlainRun run;
  const auto deadline = Clock::now() + timeout;
  bool outOpen = true, errOpen = true;
  while ((outOpen || errOpen) && Clock::now() < deadline) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Waits in slices of 50 ms so that the deadline is checked even when the program is silent.
    if (poll(fds, 2, 50) <= 0) continue;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      (i == 0 ? run.standardOutput : run.standardError).append(buffer, size_t(n));
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(5000);
  // waitpid is tried before each look at the clock, so a child that ended by the deadline still
  // counts. Otherwise it is killed and reaped, leaving no zombie behind.
  if (done == child) {
    run.status = StatusOf(status);
  } else {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    run.status.timedOut = true;
  }
  return run;
}

bool ProgramsRunEmulated() {
  return !kTargetEmulator.empty();
}

// For a child the caller has already forked, as it never returns. The program gets the current
// environment and no arguments, with the same fallback to the emulator as in ExecProgram.
void ExecTarget(const char* program) {
  execl(program, program, static_cast<char*>(nullptr));
  if (errno == ENOEXEC && !kTargetEmulator.empty()) {
    execl(kTargetEmulator.data(), kTargetEmulator.data(), program, static_cast<char*>(nullptr));
  }
  _exit(127);
}

// Names the emulator outright, because a shell may try to read a file the kernel refuses as a
// script. The path must not contain a single quote, which would end the quoting.
std::string ShellCommandFor(const std::string& program) {
  const std::string quoted = "'" + program + "'";
  return kTargetEmulator.empty() ? quoted : "'" + std::string(kTargetEmulator) + "' " + quoted;
}

}  // namespace harness
