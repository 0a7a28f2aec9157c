#!/usr/bin/env python3
"""Compiles the sources that use the lock annotations of platform/ThreadSafety.h with clang
and -Wthread-safety -Werror, syntax only: the build itself uses g++, which ignores them.

    check-thread-safety.py BUILD_DIR [--clang CLANG++] [--jobs N] [--list]

The sources are those that include platform/ThreadSafety.h, directly or through another
header of the tree. Each is compiled with the flags the build gives it (read from
BUILD_DIR/compile_commands.json; a source compiled inside a unity batch takes the batch's
flags), without the build's precompiled header. Exit status 1 when clang finds anything,
2 when it cannot run.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANNOTATIONS = "platform/ThreadSafety.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# g++'s own warning switches, which clang does not know.
GCC_ONLY = {"-Wno-subobject-linkage", "-Wno-dangling-else"}


def tracked_sources():
    out = subprocess.check_output(["git", "-C", ROOT, "ls-files", "*.cpp", "*.h"], text=True)
    return out.split()


def annotated_sources():
    """The tracked .cpp files that see the annotations, through any chain of includes."""
    includes = {}
    for f in tracked_sources():
        with open(os.path.join(ROOT, f), errors="replace") as text:
            includes[f] = INCLUDE.findall(text.read())

    def resolve(src, name):
        # "Header.h" beside the source, or "folder/Header.h" from the top of the tree.
        for cand in (os.path.normpath(os.path.join(os.path.dirname(src), name)), os.path.normpath(name)):
            if cand in includes:
                return cand
        return None

    seen = {ANNOTATIONS}
    grew = True
    while grew:
        grew = False
        for f, names in includes.items():
            if f not in seen and any(resolve(f, n) in seen for n in names):
                seen.add(f)
                grew = True
    return sorted(f for f in seen if f.endswith(".cpp"))


def commands_by_source(build_dir):
    """Maps each source of the tree to the compile command that builds it."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    found = {}
    for e in entries:
        path = e["file"]
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        targets = [path]
        if "/Unity/" in path and os.path.exists(path):
            with open(path) as batch:
                targets = INCLUDE.findall(batch.read())
        for t in targets:
            found[os.path.relpath(os.path.realpath(t), ROOT)] = (e["directory"], args)
    return found


def clang_args(args, clang, source):
    out = [clang]
    skip = False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if a in ("-o", "-include", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a in GCC_ONLY or a.endswith(".cxx") or a.endswith(".cpp"):
            continue
        out.append(a)
    # A warning switch only g++ knows is no finding.
    return out + ["-fsyntax-only", "-Wno-unknown-warning-option", "-Wthread-safety", "-Werror", os.path.join(ROOT, source)]


# A probe that must be refused: if it compiles, the annotations expand to nothing or the
# flags lost the analysis, and every source would pass unchecked.
PROBE = """#include "platform/ThreadSafety.h"
namespace {
struct Guarded {
  klv::Mutex Lock;
  int Value KLV_GUARDED_BY(Lock) = 0;
  int Locked() { klv::LockGuard G(Lock); return Value; }
%s
};
}  // namespace
int KlvProbe() { Guarded G; return G.Locked(); }
"""
UNLOCKED = "  int Unlocked() { return Value; }"


def probe(clang, directory, args):
    """None when clang refuses the unlocked read and accepts the locked one, else why not."""
    with tempfile.TemporaryDirectory() as tmp:
        outcomes = []
        for name, body in (("locked", ""), ("unlocked", UNLOCKED)):
            path = os.path.join(tmp, name + ".cpp")
            with open(path, "w") as f:
                f.write(PROBE % body)
            cmd = clang_args(args, clang, path)
            outcomes.append(subprocess.run(cmd, cwd=directory, capture_output=True, text=True))
    locked, unlocked = outcomes
    if locked.returncode != 0:
        return "the probe that takes its lock does not compile:\n" + locked.stderr
    if unlocked.returncode == 0 or "requires holding mutex 'Lock'" not in unlocked.stderr:
        return "the probe that reads a guarded value without its lock passes:\n" + unlocked.stderr
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build_dir")
    p.add_argument("--clang", default=os.environ.get("KLV_CLANGXX", "clang++"))
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    p.add_argument("--list", action="store_true", help="only list the sources that would be checked")
    a = p.parse_args()

    sources = annotated_sources()
    if a.list:
        print("\n".join(sources))
        return 0
    clang = shutil.which(a.clang)
    if not clang:
        print(f"check-thread-safety: {a.clang} not found (scripts/install-deps.sh installs clang)", file=sys.stderr)
        return 2
    commands = commands_by_source(os.path.abspath(a.build_dir))
    missing = [s for s in sources if s not in commands]
    if missing:
        print("check-thread-safety: no compile command for " + ", ".join(missing) +
              " (configure the build first)", file=sys.stderr)
        return 2

    why = probe(clang, *commands[sources[0]])
    if why:
        print("check-thread-safety: the analysis is not active: " + why, file=sys.stderr)
        return 2

    def check(source):
        directory, args = commands[source]
        r = subprocess.run(clang_args(args, clang, source), cwd=directory, capture_output=True, text=True)
        return source, r.returncode, r.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for source, status, err in pool.map(check, sources):
            print(("FAIL " if status else "ok   ") + source)
            if status:
                failed += 1
                sys.stdout.write(err)
    print(f"check-thread-safety: {len(sources)} sources, {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
