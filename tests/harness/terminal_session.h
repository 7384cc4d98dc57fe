// Runs a program under a real pseudo-terminal and renders what it writes with
// libvterm, as a user's terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace harness {

using namespace std::chrono_literals;

struct ExitStatus {
  bool exited = false;  // false: ended by a signal (or still running after the wait)
  int code = -1;
  int signal = 0;
  bool timedOut = false;
};

// What the program's job did, as the shell that started it sees it.
enum class JobEvent { kExited, kSignalled, kStopped, kContinued };

struct SessionOptions {
  std::vector<std::string> arguments;  // after the program's name
  int rows = 25;
  int columns = 80;
  bool standardOutputToFile = false;
  int standardOutput = -1;  // a descriptor of the test's for standard output instead
  bool standardInputFromNull = false;
  std::string typeAhead;                 // typed before the program starts
  std::vector<std::string> environment;  // NAME=value, added to the inherited ones
  bool inheritEnvironment = true;        // false: only the variables above, and TERM
  // As `setsid -w` starts it: in a session of its own, without a controlling
  // terminal, its standard streams still on the terminal.
  bool withoutControllingTerminal = false;
  // Signals the program starts with ignored, as under nohup.
  std::vector<int> ignoredSignals;
  // The user's own terminal settings, made before the program starts.
  std::function<void(termios&)> userSettings;
  // As under a parent that leaks descriptors: the program starts with every
  // descriptor from 3 up to this one (excluded) open on /dev/null, so what it
  // opens itself gets this number or a higher one. 0: none.
  int descriptorsOpenBelow = 0;
  // As tmux runs a pane's command: the program leads a session of its own
  // with the terminal as its controlling terminal, its parent outside that
  // session, so its process group is orphaned (the kernel discards a stop).
  bool leadsItsOwnSession = false;
  // A terminal in Latin-1, not UTF-8: every byte is one character.
  bool latin1 = false;
  // The terminal answers what the program asks of it (ESC [ 6 n: where the
  // cursor is), as every terminal window does; off, it stays silent.
  bool answersQueries = false;
  // On a resize the terminal re-wraps each row longer than its new width
  // onto the rows below, the cursor with its cell, as kitty, alacritty, tmux
  // and xterm.js do; off, it cuts the rows, as xterm does.
  bool reflowsRows = false;
};

class TerminalSession {
 public:
  TerminalSession(const std::string& program, SessionOptions options = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Bytes as the keyboard sends them.
  void Type(std::string_view bytes);
  void SendSignal(int signal);
  // Closes the terminal under the program, as a closed terminal window does.
  void HangUp();

  // Changes the terminal's size, as resizing its window does.
  void Resize(int rows, int columns);
  // Puts settings on the terminal from outside the program, as another
  // program on the same terminal or a shell does; false if the terminal
  // refused them.
  bool PutSettings(const termios& settings);

  // Waits until some row of the screen contains the text.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Waits until the given row reads exactly the text.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Waits until the screen's rows (as Screen gives them) meet the condition.
  bool WaitForScreen(const std::function<bool(const std::vector<std::string>&)>& condition,
                     std::chrono::milliseconds timeout = 10s);
  ExitStatus WaitForExit(std::chrono::milliseconds timeout = 10s);
  // Waits until the program is stopped, or continued (true), or the time is up.
  bool WaitForStop(std::chrono::milliseconds timeout = 10s);
  bool WaitForContinue(std::chrono::milliseconds timeout = 10s);
  // Whether the program's process still exists (after its exit it must not).
  bool ProgramExists() const;
  int ProgramId() const { return program_; }

  // The rendered screen: each row's text, trailing blanks dropped.
  std::vector<std::string> Screen() const;
  std::pair<int, int> Cursor() const;  // row, column
  const std::string& RawOutput() const { return raw_; }
  // For a failed wait: what has become of the program, and what it wrote.
  std::string Diagnosis();

  const termios& SettingsBefore() const { return before_; }
  termios SettingsNow() const;
  // What the redirected standard output received.
  std::string StandardOutput() const;
  // Bytes typed that the program left in the terminal's input queue.
  std::string UnreadInput();

 private:
  void Pump(int timeoutMs);
  void StartTerminal();
  void Reflow(int rows, int columns);
  static void Answer(const char* bytes, size_t count, void* session);
  // Waits for the next job event of the program.
  bool NextJobEvent(std::chrono::milliseconds timeout, JobEvent& event, int& status);
  bool WaitForJobEvent(JobEvent wanted, std::chrono::milliseconds timeout);

  pid_t shell_ = -1;    // the session leader, standing in for a shell
  pid_t program_ = -1;  // the program, a foreground job of that shell
  int jobEvents_ = -1;  // what the shell reports of the job
  int master_ = -1;
  int slave_ = -1;
  std::string outputPath_;
  termios before_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool latin1_;
  bool answersQueries_;
  bool reflowsRows_;
  std::string raw_;
  bool ended_ = false;
  int endStatus_ = 0;  // as waitpid gave it, once ended_
};

// Whether two terminal settings are the same in every field a program changes.
bool SameSettings(const termios& a, const termios& b);
std::string DescribeSettings(const termios& t);

// The fields of /proc/<pid>/stat after the command's name, empty once the
// process is gone.
std::vector<std::string> StatFields(pid_t pid);
// 'S' sleeping, 'T' stopped, 'R' running, 'Z' a zombie; 0 once gone.
char StateOf(pid_t pid);

// UTF-8 of three bytes at most: libvterm's -1 for a wide character's second cell gives FF BF BF.
void AppendUtf8(std::string& bytes, char32_t c);

// Every LF as CR LF, as a terminal's output processing and a plain stream's echo give the text.
std::string WithCrLf(const std::string& text);

// Runs a program with no controlling terminal at all, standard input from the
// given text, as under CI or a service manager.
struct PlainRun {
  ExitStatus status;
  std::string standardOutput;
  std::string standardError;
};
PlainRun RunWithoutTerminal(const std::string& program, std::string_view input,
                            std::chrono::milliseconds timeout = 10s,
                            const std::vector<std::string>& arguments = {});

// Whether the programs under test run in a user-mode emulator (a cross
// build): its own use of some signals then shows through.
bool ProgramsRunEmulated();

// In a forked child: runs the program with no arguments (through the emulator
// where the kernel cannot run a cross build's file); 127 if neither starts.
[[noreturn]] void ExecTarget(const char* program);

// The program as a shell command word, behind the emulator in a cross build.
std::string ShellCommandFor(const std::string& program);

}  // namespace harness
