#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of 80 x 25 and relays its bytes: what
comes on standard input is typed on the terminal, what the program writes
goes to standard output. When standard input ends the terminal is closed
under the program, as a closed window does.

Usage: pty_relay.py PROGRAM"""
import fcntl
import os
import select
import signal
import struct
import sys
import termios


def start(program):
    controller, terminal = os.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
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


def relay(controller):
    keyboard = sys.stdin.fileno()
    while True:
        ready, _, _ = select.select([keyboard, controller], [], [])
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
    child, controller = start(sys.argv[1])
    relay(controller)
    os.close(controller)
    try:
        os.kill(child, signal.SIGHUP)
    except ProcessLookupError:
        pass
    os.waitpid(child, 0)


if __name__ == "__main__":
    main()
