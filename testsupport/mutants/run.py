#!/usr/bin/env python3
"""Plants the faults of faults.txt, one at a time, in a scratch copy of the
tree, and runs the tests that cover each: a fault the tests do not catch is
a hole in them (docs/reliability.md, "Planted faults").

Each fault is rebuilt incrementally in the builds it needs (host, windows,
dos), its covering tests run until the first failure, and the file is
restored before the next. One line per fault, then
"N caught, N survived, N equivalent". The status is 1 on a survivor not
marked equivalent, 2 on a list error: an entry whose text is not found
exactly once (stale), a fault that does not compile, tests that match
nothing. Python's standard library only.
"""

import argparse
import hashlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDS = ("host", "windows", "dos")
KEYS = ("file", "build", "tests", "find", "replace", "equivalent", "hole", "why")


class ListError(Exception):
    pass


def parse_faults(path):
    """The entries of the list: "[id]", then "key: value" lines. `find` and
    `replace` are the exact text after "key: ", and a line "| text" goes on
    with a newline and that text; `replace:` with nothing after it deletes
    the text."""
    faults, fault, last = [], None, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            if line.startswith("| ") or line == "|":
                if fault is None or last not in ("find", "replace"):
                    raise ListError(f"{where}: a continuation line not after find: or replace:")
                fault[last] += "\n" + line[2:]
                continue
            last = None
            if line.startswith("[") and line.endswith("]"):
                fault = {"id": line[1:-1], "line": where}
                if any(other["id"] == fault["id"] for other in faults):
                    raise ListError(f"{where}: id {fault['id']} twice")
                faults.append(fault)
                continue
            key, sep, value = line.partition(":")
            if fault is None or not sep or key not in KEYS or key in fault:
                raise ListError(f"{where}: not an entry line: {line}")
            fault[key] = value[1:] if value.startswith(" ") else value
            last = key
    for fault in faults:
        for key in ("file", "build", "tests", "find", "replace"):
            if key not in fault:
                raise ListError(f"{fault['line']}: [{fault['id']}] has no {key}:")
        build = fault["build"].split()
        if not build or build[0] not in BUILDS:
            raise ListError(f"{fault['line']}: [{fault['id']}] build: is one of {', '.join(BUILDS)}, then targets")
        fault["system"], fault["targets"] = build[0], build[1:]
    return faults


def pick_sample(faults, count, seed):
    """`count` host faults that can change behaviour, ordered by a hash of
    the seed and their id: the same seed picks the same faults, whatever
    else the list holds."""
    live = [f for f in faults if f["system"] == "host" and "equivalent" not in f]
    live.sort(key=lambda f: hashlib.sha256(f"{seed}:{f['id']}".encode()).hexdigest())
    return live[:count]


def without_werror():
    """This environment without -Werror in CXXFLAGS or CFLAGS, where CI puts
    it: a tree takes them when first configured, and a fault that makes the
    compiler warn must still build."""
    env = dict(os.environ)
    for name in ("CXXFLAGS", "CFLAGS"):
        if name in env:
            env[name] = " ".join(word for word in env[name].split() if word != "-Werror")
    return env


def run(command, log, cwd=None, env=None):
    """Runs `command` with its output appended to `log`; its status."""
    with open(log, "a", encoding="utf-8") as out:
        out.write(f"+ {shlex.join(command)}\n")
        out.flush()
        return subprocess.run(command, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT).returncode


def copy_tree(source, scratch):
    """The files git tracks, as they are in the working tree, into
    `scratch`; files already there with the same bytes are left alone, so
    that the builds of an earlier run stay up to date."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if listed.returncode == 0:
        names = filter(None, listed.stdout.decode().split("\0"))
    else:  # a tree without git: all but build trees and fetched modules
        names = []
        for folder, subfolders, files in os.walk(source):
            subfolders[:] = [d for d in subfolders if not d.startswith(("build", ".git", "node_modules"))]
            names += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    for name in names:
        src, dst = os.path.join(source, name), os.path.join(scratch, name)
        if os.path.islink(src) or not os.path.isfile(src):
            continue
        with open(src, "rb") as f:
            data = f.read()
        if os.path.isfile(dst):
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(src, dst)


class Trees:
    """The scratch copy's build trees: the host tree, in which ctest runs
    every suite, and the windows and dos presets' trees where a fault needs
    them. Warnings are not errors here: a planted fault may well warn."""

    def __init__(self, source, scratch, systems, jobs, log):
        self.source, self.scratch, self.jobs, self.log = source, scratch, jobs, log
        self.host = os.path.join(scratch, "build-mutants")
        self.systems = systems

    def configure(self):
        options = []
        env = without_werror()
        if "dos" in self.systems:
            self.bring_dosbox_x()
        for system in ("windows", "dos"):
            if system not in self.systems:
                continue
            if run(["cmake", "--preset", system, "-DWARNINGS_AS_ERRORS=OFF"], self.log, cwd=self.scratch, env=env):
                raise ListError(f"the {system} preset does not configure (see {self.log})")
            if not self.build(system, []):
                raise ListError(f"the {system} preset does not build unchanged (see {self.log})")
            options.append(f"-D{system.upper()}_BUILD_DIR={self.tree(system)}")
        if run(["cmake", "-S", self.scratch, "-B", self.host, "-DWARNINGS_AS_ERRORS=OFF"] + options, self.log, env=env):
            raise ListError(f"the host tree does not configure (see {self.log})")
        if not self.build("host", []):
            raise ListError(f"the host tree does not build unchanged (see {self.log})")

    def bring_dosbox_x(self):
        """The dos tree's host tree registers the dosx suite too, which needs
        DOSBox-X from npm (.ci/jobs/dos.sh): the source's, or npm ci's."""
        folder = os.path.join(self.scratch, "testsupport", "dosbox-x")
        modules = os.path.join(folder, "node_modules")
        if os.path.exists(modules):
            return
        source = os.path.join(self.source, "testsupport", "dosbox-x", "node_modules")
        if os.path.isdir(source):
            os.symlink(source, modules)
        elif run(["npm", "ci", "--no-audit", "--no-fund"], self.log, cwd=folder):
            raise ListError(f"npm ci in {folder} failed (see {self.log})")

    def tree(self, system):
        return self.host if system == "host" else os.path.join(self.scratch, f"build-{system}")

    def build(self, system, targets):
        command = ["cmake", "--build", self.tree(system), "-j", str(self.jobs)]
        for target in targets:
            command += ["--target", target]
        return run(command, self.log) == 0


# "  3/265 Test  #49: Name  # GetParam() = ... ......***Skipped   0.22 sec"
RESULT = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+).*?(\*\*\*[A-Za-z]+|Passed)\b[^*]*sec$")


def run_tests(trees, fault, log):
    """Runs the fault's tests in the host tree, stopping at the first
    failure: (the first failing test or None, tests run, skipped)."""
    command = ["ctest", "--test-dir", trees.host, "--stop-on-failure", "-j", str(trees.jobs),
               "--timeout", "600"] + shlex.split(fault["tests"])
    with open(log, "a", encoding="utf-8") as out:
        out.write(f"+ {shlex.join(command)}\n")
    # A session of its own, so that an interrupted run ends the emulators
    # and tools the tests started too.
    tests = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             start_new_session=True)
    try:
        output, _ = tests.communicate()
    except BaseException:
        os.killpg(tests.pid, signal.SIGKILL)
        tests.wait()
        raise
    with open(log, "a", encoding="utf-8") as out:
        out.write(output)
    failed, ran, skipped = None, 0, 0
    for line in output.splitlines():
        match = RESULT.match(line)
        if not match:
            continue
        ran += 1
        status = match.group(2)
        if status == "***Skipped":
            skipped += 1
        elif status != "Passed" and failed is None:
            failed = match.group(1)
    if tests.returncode != 0 and failed is None:
        failed = "(ctest failed with no test named; see the log)"
    if ran == 0:
        raise ListError(f"[{fault['id']}] tests: {fault['tests']} runs no test")
    return failed, ran, skipped


def plant(scratch, fault):
    """Puts the fault in; returns the file's original bytes."""
    path = os.path.join(scratch, fault["file"])
    if not os.path.isfile(path):
        raise ListError(f"[{fault['id']}] stale: {fault['file']} does not exist")
    with open(path, encoding="utf-8") as f:
        original = f.read()
    found = original.count(fault["find"])
    if found != 1:
        raise ListError(f"[{fault['id']}] stale: its find: text is in {fault['file']} {found} times, not once")
    with open(path, "w", encoding="utf-8") as f:
        f.write(original.replace(fault["find"], fault["replace"]))
    return original


def restore(scratch, fault, original):
    with open(os.path.join(scratch, fault["file"]), "w", encoding="utf-8") as f:
        f.write(original)


def check_stale(source, faults):
    """Every entry's text once in its file, before anything is built."""
    errors = []
    for fault in faults:
        path = os.path.join(source, fault["file"])
        if not os.path.isfile(path):
            errors.append(f"[{fault['id']}] stale: {fault['file']} does not exist")
            continue
        with open(path, encoding="utf-8") as f:
            found = f.read().count(fault["find"])
        if found != 1:
            errors.append(f"[{fault['id']}] stale: its find: text is in {fault['file']} {found} times, not once")
        if fault["find"] == fault["replace"]:
            errors.append(f"[{fault['id']}] replace: is the same text as find:")
    return errors


def main():
    # Ended from outside, the run still puts the planted file back.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", default=os.path.join(HERE, "faults.txt"), help="the list of faults")
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)), help="the tree to copy")
    parser.add_argument("--work", help="the scratch folder, kept for the next run (default: a new temporary one)")
    parser.add_argument("--only", nargs="+", metavar="ID", help="these faults only")
    parser.add_argument("--sample", type=int, metavar="N", help="N host faults picked by --seed")
    parser.add_argument("--seed", default="0", help="what picks the sample (CI: the commit hash)")
    parser.add_argument("--systems", default="host,windows,dos", help="the builds to run faults in")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, help="build and test jobs")
    parser.add_argument("--check", action="store_true", help="check the list against the tree only")
    args = parser.parse_args()

    try:
        faults = parse_faults(args.list)
    except ListError as error:
        print(f"list error: {error}")
        return 2
    errors = check_stale(args.source, faults)
    for error in errors:
        print(f"list error: {error}")
    if errors:
        return 2
    if args.check:
        print(f"{len(faults)} faults, every one found once")
        return 0
    systems = set(args.systems.split(","))
    chosen = [f for f in faults if f["system"] in systems]
    if args.only:
        unknown = set(args.only) - {f["id"] for f in faults}
        if unknown:
            print(f"list error: no fault {', '.join(sorted(unknown))}")
            return 2
        chosen = [f for f in faults if f["id"] in args.only]
    if args.sample is not None:
        chosen = pick_sample(chosen, args.sample, args.seed)

    started = time.monotonic()
    scratch = args.work or tempfile.mkdtemp(prefix="mutants-")
    os.makedirs(scratch, exist_ok=True)
    scratch = os.path.abspath(scratch)
    log = os.path.join(scratch, "mutants.log")
    open(log, "w").close()
    print(f"scratch tree {scratch}, log {log}", flush=True)
    copy_tree(args.source, scratch)
    needed = {f["system"] for f in chosen if "equivalent" not in f}
    trees = Trees(args.source, scratch, needed, args.jobs, log)
    caught = survived = equivalent = 0
    status = 0
    try:
        trees.configure()
        for fault in chosen:
            title = f"{fault['id']:<34} {fault['file']}"
            if "equivalent" in fault:
                equivalent += 1
                print(f"{title}: equivalent ({fault['equivalent']})", flush=True)
                continue
            original = plant(scratch, fault)
            try:
                compiled = trees.build(fault["system"], fault["targets"])
                if compiled:
                    failed, ran, skipped = run_tests(trees, fault, log)
            finally:
                restore(scratch, fault, original)
            if not compiled:
                status = 2
                print(f"{title}: NOT COMPILED, a list error (see {log})", flush=True)
            elif failed is not None:
                caught += 1
                print(f"{title}: caught by {failed}", flush=True)
            else:
                survived += 1
                status = max(status, 1)
                hole = f", hole {fault['hole']}" if "hole" in fault else ""
                print(f"{title}: SURVIVED ({ran} tests, {skipped} skipped{hole})", flush=True)
        # The last fault's file is back: its builds are left up to date.
        for system in needed:
            trees.build(system, [])
    except ListError as error:
        print(f"list error: {error}")
        status = 2
    print(f"time: {time.monotonic() - started:.0f} s")
    print(f"{caught} caught, {survived} survived, {equivalent} equivalent")
    if not args.work:
        shutil.rmtree(scratch, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
