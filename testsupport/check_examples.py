#!/usr/bin/env python3
"""Holds the command examples of the READMEs and man pages to what they claim.

  check_examples.py --source DIR --path DIR [--path DIR...] [--groff GROFF]

Markdown: every fenced block names its kind. `console` blocks run: each
`$ ` line is a command for sh, in order, in one scratch copy of examples/
with each --path first on PATH, on a pseudo-terminal under ru_RU.UTF-8 (so
the tools print what a person sees); the lines up to the next command are
its output, compared exactly. `ini` and `text` are shown, not run. Any
other kind needs the line before it (a blank between allowed) to be
<!-- file: examples/NAME -->, the block then being that file's text, or
<!-- not run: REASON -->.
Man pages: the line before each .EX is `.\\" example: KIND`, KIND being
console, text, file examples/NAME or not run: REASON. A console example runs
only where the Linux rendering shows it (groff without -rwindows=1 or
-rdos=1 reads its marker); without --groff, none runs.
Each offence is printed as FILE:LINE: what; the status is 1 if there is any.
"""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile

MARKDOWN = ["README.md", "README.ru.md"]
MAN_PAGES = ["romweld/romweld.1", "romweld/romweld.ru.1", "sumscan/sumscan.1", "sumscan/sumscan.ru.1"]
SHOWN = {"ini", "text"}
HTML_MARKER = re.compile(r"^<!-- (file: (examples/\S+)|not run: \S.*) -->$")
MAN_MARKER = re.compile(r'^\.\\" example: (console|text|file (examples/\S+)|not run: \S.*)$')
ROFF_ESCAPES = [(re.compile(r"\\\[u([0-9A-F]{4})\]"), lambda m: chr(int(m.group(1), 16))),
                (re.compile(r"\\\(aq"), lambda m: "'"), (re.compile(r"\\\(dq"), lambda m: '"'),
                (re.compile(r"\\-"), lambda m: "-"), (re.compile(r"\\&"), lambda m: ""),
                (re.compile(r"\\ "), lambda m: " "), (re.compile(r"\\e"), lambda m: "\\")]


class Checker:
    def __init__(self, source, paths, groff):
        self.source = source
        self.paths = paths
        self.groff = groff
        self.offences = []
        self.ran = 0
        self.skipped = 0  # man-page console examples, without groff

    def offence(self, where, line, what):
        self.offences.append(f"{where}:{line}: {what}")

    def same_as_file(self, where, line, name, lines):
        path = os.path.join(self.source, name)
        try:
            with open(path, encoding="utf-8", newline="") as f:
                text = f.read().replace("\r\n", "\n")
        except OSError as error:
            self.offence(where, line, f"{name} cannot be read: {error.strerror}")
            return
        if text != "".join(l + "\n" for l in lines):
            self.offence(where, line, f"the example is not the text of {name}")

    def run_console(self, where, line, lines):
        """Runs a console example of `lines` that starts at `line`."""
        steps = []  # [line, command, expected output lines]
        for at, text in enumerate(lines, line + 1):
            if text.startswith("$ "):
                steps.append([at, text[2:], []])
            elif steps:
                steps[-1][2].append(text)
            else:
                self.offence(where, at, "console output before any command")
        with tempfile.TemporaryDirectory(prefix="examples-") as scratch:
            work = os.path.join(scratch, "examples")
            shutil.copytree(os.path.join(self.source, "examples"), work)
            environment = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8", TERM="dumb",
                               PATH=os.pathsep.join(self.paths + [os.environ.get("PATH", "")]))
            for at, command, expected in steps:
                output = on_terminal(command, work, environment)
                self.ran += 1
                wanted = "".join(l + "\n" for l in expected)
                if output != wanted:
                    self.offence(where, at, f"`{command}` printed {output!r}, the example shows {wanted!r}")

    def markdown(self, name):
        with open(os.path.join(self.source, name), encoding="utf-8") as f:
            text = f.read().split("\n")
        at = 0
        while at < len(text):
            opening = re.match(r"^(```+|~~~+)(.*)$", text[at])
            if not opening:
                at += 1
                continue
            fence, kind = opening.group(1), opening.group(2).strip()
            end = at + 1
            while end < len(text) and not text[end].startswith(fence):
                end += 1
            body = text[at + 1:end]
            line = at + 1
            before = at - 1
            while before >= 0 and text[before].strip() == "":
                before -= 1
            marker = HTML_MARKER.match(text[before]) if before >= 0 else None
            if not kind:
                self.offence(name, line, "a fenced block without an info string")
            elif kind == "console":
                self.run_console(name, line, body)
            elif kind not in SHOWN:
                if not marker:
                    self.offence(name, line, f"a `{kind}` block without <!-- file: ... --> or <!-- not run: ... --> before it")
                elif marker.group(2):
                    self.same_as_file(name, line, marker.group(2), body)
            at = end + 1

    def linux_markers(self, name, text):
        """The lines of the markers that the Linux rendering of the page reads."""
        if not self.groff:
            return None
        traced = [f".tm example-marker {n}" if MAN_MARKER.match(l) else l for n, l in enumerate(text, 1)]
        run = subprocess.run([self.groff, "-k", "-man", "-Tutf8", "-z"], input="\n".join(traced).encode(),
                             capture_output=True, check=False)
        return {int(m.group(1)) for m in re.finditer(rb"^example-marker (\d+)$", run.stderr, re.M)}

    def man_page(self, name):
        with open(os.path.join(self.source, name), encoding="utf-8") as f:
            text = f.read().split("\n")
        shown = self.linux_markers(name, text)
        for at, request in enumerate(text):
            if request != ".EX":
                continue
            end = at + 1
            while end < len(text) and text[end] != ".EE":
                end += 1
            body = [unescape(l) for l in text[at + 1:end]]
            marker = MAN_MARKER.match(text[at - 1]) if at > 0 else None
            if not marker:
                self.offence(name, at + 1, '.EX without a `.\\" example: ...` line before it')
            elif marker.group(1) == "console":
                if shown is None:
                    self.skipped += 1
                elif at in shown:
                    self.run_console(name, at + 1, body)
                else:
                    self.offence(name, at + 1, "a console example that the Linux rendering does not show")
            elif marker.group(2):
                self.same_as_file(name, at + 1, marker.group(2), body)


def unescape(line):
    for pattern, replacement in ROFF_ESCAPES:
        line = pattern.sub(replacement, line)
    return line


def on_terminal(command, cwd, environment):
    """What `sh -c command` prints on a pseudo-terminal, newlines as LF."""
    main, other = os.openpty()
    process = subprocess.Popen(["sh", "-c", command], cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                               stdout=other, stderr=other, close_fds=True)
    os.close(other)
    output = b""
    while True:
        ready, _, _ = select.select([main], [], [], 30)
        if not ready:
            process.kill()
            output += b"[no output for 30 s: killed]"
            break
        try:
            chunk = os.read(main, 4096)
        except OSError:  # EIO: every writer has gone
            break
        if not chunk:
            break
        output += chunk
    os.close(main)
    process.wait()
    return output.decode("utf-8", errors="backslashreplace").replace("\r\n", "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--path", action="append", default=[])
    parser.add_argument("--groff")
    args = parser.parse_args()
    checker = Checker(os.path.abspath(args.source), [os.path.abspath(p) for p in args.path], args.groff)
    for name in MARKDOWN:
        checker.markdown(name)
    for name in MAN_PAGES:
        checker.man_page(name)
    for offence in checker.offences:
        print(offence)
    print(f"{len(checker.offences)} offences; {checker.ran} console commands run")
    if checker.skipped:
        print(f"{checker.skipped} console examples of the man pages not run: no groff to tell where they show")
    return 1 if checker.offences else 0


if __name__ == "__main__":
    sys.exit(main())
