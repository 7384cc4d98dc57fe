// Runs a program under a real pseudo-terminal and renders what it writes with
// libvterm, as a user's terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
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
  bool standardInputFromNull = false;
  std::string typeAhead;                 // typed before the program starts
  std::vector<std::string> environment;  // NAME=value, added to the inherited ones
  bool inheritEnvironment = true;        // false: only the variables above, and TERM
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

  // Waits until some row of the screen contains the text.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Waits until the given row reads exactly the text.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = 10s);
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
  std::string raw_;
  bool ended_ = false;
  int endStatus_ = 0;  // as waitpid gave it, once ended_
};

// Whether two terminal settings are the same in every field a program changes.
bool SameSettings(const termios& a, const termios& b);
std::string DescribeSettings(const termios& t);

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

// The program as a shell command word, behind the emulator in a cross build.
std::string ShellCommandFor(const std::string& program);

}  // namespace harness
