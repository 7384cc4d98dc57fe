#!/usr/bin/env python3
"""Runs a POSIX build of a program on a pseudo-terminal of 80 x 25 with keys
typed ahead, and prints what it wrote to the terminal and its exit code as
JSON: {"written": the bytes as code points 0-255, "code": the exit code}.

Usage: posix_run.py PROGRAM KEYS
The keys are in the terminal before the program starts, with echo off, so
that none of them shows up in what was written."""
import fcntl
import json
import os
import struct
import sys
import termios


def main():
    program, keys = sys.argv[1], sys.argv[2].encode("latin-1")
    controller, terminal = os.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    settings = termios.tcgetattr(terminal)
    settings[3] &= ~termios.ECHO
    termios.tcsetattr(terminal, termios.TCSANOW, settings)
    os.write(controller, keys)
    child = os.fork()
    if child == 0:
        os.close(controller)
        os.setsid()
        fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
        for stream in (0, 1, 2):
            os.dup2(terminal, stream)
        os.close(terminal)
        os.execve(program, [program], {"TERM": "xterm-256color", "PATH": "/usr/bin:/bin"})
    os.close(terminal)
    written = b""
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal's other side has closed: the run is over
            break
        if not chunk:
            break
        written += chunk
    _, status = os.waitpid(child, 0)
    print(json.dumps({"written": written.decode("latin-1"), "code": os.waitstatus_to_exitcode(status)}))


if __name__ == "__main__":
    main()
