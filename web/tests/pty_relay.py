#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of 80 x 25 and relays its bytes: what
comes on standard input is typed on the terminal, what the program writes
goes to standard output. When standard input ends the terminal is closed
under the program, as a closed window does. Ends with the program's exit code.

With --sizes FD, each line "ROWS COLUMNS" read from FD resizes the terminal,
as a window dragged to a new size does: the kernel then signals SIGWINCH to
the program.

Usage: pty_relay.py [--sizes FD] PROGRAM"""
import fcntl
import os
import select
import signal
import struct
import sys
import termios


def set_size(terminal, rows, columns):
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def start(program):
    controller, terminal = os.openpty()
    set_size(terminal, 25, 80)
    child = os.fork()
    if child == 0:
        os.close(controller)
        os.setsid()
        fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
        for stream in (0, 1, 2):
            os.dup2(terminal, stream)
        os.close(terminal)
        environment = {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
        os.execve(program, [program], environment)
    os.close(terminal)
    return child, controller


# Applies every whole "ROWS COLUMNS" line read so far; returns the unread rest,
# or None once the sizes' pipe has ended.
def apply_sizes(sizes, pending, controller):
    more = os.read(sizes, 4096)
    if not more:
        return None
    pending += more
    *lines, rest = pending.split(b"\n")
    for line in lines:
        rows, columns = (int(number) for number in line.split())
        set_size(controller, rows, columns)
    return rest


def relay(controller, sizes):
    keyboard = sys.stdin.fileno()
    pending = b""
    while True:
        sources = [keyboard, controller] + ([sizes] if sizes is not None else [])
        ready, _, _ = select.select(sources, [], [])
        if sizes in ready:
            pending = apply_sizes(sizes, pending, controller)
            if pending is None:
                sizes = None
        if keyboard in ready:
            keys = os.read(keyboard, 4096)
            if not keys:
                return
            os.write(controller, keys)
        if controller in ready:
            try:
                written = os.read(controller, 4096)
            except OSError:  # the program has ended and closed its side
                return
            if not written:
                return
            os.write(sys.stdout.fileno(), written)


def main():
    arguments = sys.argv[1:]
    sizes = None
    if arguments[0] == "--sizes":
        sizes = int(arguments[1])
        arguments = arguments[2:]
    child, controller = start(arguments[0])
    relay(controller, sizes)
    os.close(controller)
    try:
        os.kill(child, signal.SIGHUP)
    except ProcessLookupError:
        pass
    _, status = os.waitpid(child, 0)
    # The program's own exit code, or 128 + the signal that ended it, as a shell says.
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
