#!/usr/bin/python3
"""The console program with a person at a terminal (a pseudo-terminal): Ctrl-C at the prompt
does not end the program, a second Ctrl-C within a second ends it after the question about
unsaved work, Ctrl-C still interrupts a running command, and the prompt shows also after NDLG.

Usage: console_at_terminal.py PATH/TO/latix-console"""
import os
import pty
import select
import sys
import tempfile
import time

CONSOLE = os.path.abspath(sys.argv[1])
failures = []


class Session:
    def __init__(self, workdir):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(workdir)
            os.environ["HOME"] = workdir
            os.environ["XDG_CONFIG_HOME"] = workdir
            os.environ["TERM"] = "dumb"
            os.execv(CONSOLE, [CONSOLE])
        self.seen = b""
        self.status = None

    def read(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            self.seen += data

    def expect(self, text, seconds=5.0):
        """Waits until `text` appears after what was matched before; returns False if not."""
        end = time.time() + seconds
        while time.time() < end:
            at = self.seen.find(text.encode())
            if at >= 0:
                self.seen = self.seen[at + len(text):]
                return True
            self.read(0.1)
        return False

    def type(self, text):
        os.write(self.fd, text.encode())

    def ended(self, seconds=3.0):
        end = time.time() + seconds
        while self.status is None and time.time() < end:
            self.read(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is not None

    def close(self):
        if self.status is None and not self.ended(0.1):
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def check(ok, what, session):
    if not ok:
        failures.append(what + "\n    output left: " + repr(session.seen[-300:]))


def ctrl_c_at_the_prompt_does_nothing(s):
    check(s.expect("1>"), "first prompt", s)
    s.type("oz")  # half a line, dropped by Ctrl-C
    s.type("\x03")
    check(s.expect("1>"), "prompt after Ctrl-C", s)
    check(not s.ended(1.5), "program still running after one Ctrl-C", s)
    s.type("\x03")  # more than a second after the first: again nothing
    check(s.expect("1>"), "prompt after a late second Ctrl-C", s)
    s.type("echo 'alive'\r")
    check(s.expect("\nalive"), "a command runs after Ctrl-C", s)


def prompt_after_ndlg(s):
    check(s.expect("1>"), "first prompt", s)
    s.type("ndlg\r")
    check(s.expect("1>"), "prompt after NDLG", s)
    s.type("echo 'quiet'\r")
    check(s.expect("\nquiet"), "command after NDLG", s)
    check(s.expect("1>"), "prompt after a command in NDLG mode", s)


def ctrl_c_interrupts_a_running_command(s):
    check(s.expect("1>"), "first prompt", s)
    for line in ("ndlg", "macr 1", "mvto 1", "mvto 1", "endm", "1"):
        s.type(line + "\r")
    time.sleep(0.5)
    s.type("\x03")
    check(s.expect("Interrupted."), "the endless macro is interrupted", s)
    s.type("echo 'usable'\r")
    check(s.expect("\nusable"), "a command runs after the interrupt", s)


def double_ctrl_c_ends_when_nothing_is_unsaved(s):
    check(s.expect("1>"), "first prompt", s)
    s.type("\x03")
    time.sleep(0.2)
    s.type("\x03")
    check(s.ended(), "two Ctrl-C within a second end the program", s)
    check(s.status == 0, "exit status 0 (got %r)" % s.status, s)


def double_ctrl_c_asks_about_unsaved_work(s):
    check(s.expect("1>"), "first prompt", s)
    s.type("z 5 5 5 90 90 90\r")
    check(s.expect("1>"), "prompt after Z", s)
    s.type("\x03")
    time.sleep(0.2)
    s.type("\x03")
    check(s.expect("Save the changes?"), "question about unsaved work", s)
    s.type("c\r")
    check(not s.ended(1.0), "Cancel goes on working", s)
    s.type("echo 'working'\r")
    check(s.expect("\nworking"), "a command after Cancel", s)
    s.type("\x03")
    time.sleep(0.2)
    s.type("\x03")
    check(s.expect("Save the changes?"), "question again", s)
    s.type("s\r")
    check(s.expect("File name?"), "Save asks for a name", s)
    s.type("kept\r")
    check(s.ended(5.0), "the program ends once saved", s)
    check(os.path.exists("kept.lxf"), "the structures were saved to kept.lxf", s)


def main():
    for test in (ctrl_c_at_the_prompt_does_nothing, prompt_after_ndlg,
                 ctrl_c_interrupts_a_running_command,
                 double_ctrl_c_ends_when_nothing_is_unsaved,
                 double_ctrl_c_asks_about_unsaved_work):
        with tempfile.TemporaryDirectory() as workdir:
            old = os.getcwd()
            os.chdir(workdir)
            before = len(failures)
            s = Session(workdir)
            try:
                test(s)
            finally:
                s.close()
                os.chdir(old)
            print(("FAIL " if len(failures) > before else "ok   ") + test.__name__)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
