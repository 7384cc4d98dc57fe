#!/usr/bin/env python3
"""Times a pasted line: piecewise waits at its prompt in a pseudo-terminal,
the paste goes in at once (KIND "rubbed": digit, Backspace, over and over,
then 7 and Enter; "blanks": 7, then blanks the line has no room for, Enter),
and the clock stops when "f =" is shown. A figure for a person, not a test.

  paste_timing.py PIECEWISE [CHARACTERS] [KIND] [LAUNCHER]

PIECEWISE is a POSIX build's piecewise, or a Windows build's piecewise.exe
with LAUNCHER that build's wine-run.
"""
import os
import pty
import select
import sys
import termios
import time


def read_until(master, text, output, timeout):
    deadline = time.monotonic() + timeout
    while text not in output:
        left = deadline - time.monotonic()
        if left <= 0:
            raise SystemExit("no %r within %s s; the screen got %r" % (text, timeout, output[-200:]))
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                output += os.read(master, 65536)
            except OSError:
                raise SystemExit("the program ended; it wrote %r" % output[-200:])
    return output


def wait_for_raw_mode(master, timeout=30):
    # wine's console makes the terminal raw once the program first waits.
    deadline = time.monotonic() + timeout
    while termios.tcgetattr(master)[3] & termios.ECHO:
        if time.monotonic() > deadline:
            raise SystemExit("the terminal never became raw")
        time.sleep(0.05)


def main():
    program = sys.argv[1]
    characters = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
    kind = sys.argv[3] if len(sys.argv) > 3 else "rubbed"
    command = [sys.argv[4], program] if len(sys.argv) > 4 else [program]
    pid, master = pty.fork()
    if pid == 0:
        os.execv(command[0], command)
    output = read_until(master, b"x =", b"", 60)
    wait_for_raw_mode(master)
    if kind == "rubbed":
        paste = b"1\x7f" * ((characters - 2) // 2) + b"7\r"
    else:
        paste = b"7" + b" " * (characters - 2) + b"\r"
    start = time.monotonic()
    os.set_blocking(master, False)
    written = 0
    while written < len(paste):
        _, ready, _ = select.select([master], [master], [], 1)
        if ready:
            try:
                written += os.write(master, paste[written:])
            except BlockingIOError:
                pass
        try:
            output += os.read(master, 65536)
        except (BlockingIOError, OSError):
            pass
    os.set_blocking(master, True)
    output = read_until(master, b"f =", output, 600)
    elapsed = time.monotonic() - start
    os.write(master, b"k")
    os.waitpid(pid, 0)
    print("%d characters: %.2f s, %.3f ms per character" %
          (len(paste), elapsed, 1000 * elapsed / len(paste)))


main()
