#!/usr/bin/env python3
"""Availability check: compiles the portable C++ sources of each program (everything its macOS
build compiles except Objective-C++) with clang against libc++ for the program's oldest macOS,
with libc++'s availability annotations switched on, so a library feature that such a system's
C++ library lacks (std::to_chars for double, the throwing std::variant accessors, ...) is an
error here rather than on a Mac.

Each source is parsed on its own with libc++'s transitive includes removed
(_LIBCPP_REMOVE_TRANSITIVE_INCLUDES), as newer libc++ releases ship them: a source that uses a
standard facility without including its header (std::initializer_list behind a braced list in a
range-for, ...) fails here instead of only on a Mac whose libc++ happens to lack the transitive
path. No precompiled prefix of all the program's standard headers is shared between sources for
the same reason: it would hand every source the headers of all the others.

The sources, include directories and definitions come from a CMake tree configured with
PLATFORM_BACKEND=macos (its file-based API reply). Only parsing is done (-fsyntax-only): the C
library headers are the Linux ones of the same architecture, so the check speaks only for the
C++ library's availability markup.

usage: check_availability.py BUILD_DIR WORK_DIR CLANG LIBCXX_INCLUDE PROGRAM=TRIPLE[,TRIPLE]...
"""

import concurrent.futures
import glob
import json
import os
import subprocess
import sys
import time

AVAILABILITY_SWITCH = "#define _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS"
STRICT_INCLUDES = "#define _LIBCPP_REMOVE_TRANSITIVE_INCLUDES"

# The C library headers of the triple's architecture (Debian: libc6-dev, libc6-dev-arm64-cross).
LIBC_INCLUDE = {
    "x86_64": ["/usr/include/x86_64-linux-gnu"],
    "arm64": ["/usr/aarch64-linux-gnu/include"],
}
# What libc++ expects of macOS's C library beyond glibc (<xlocale.h>).
MACOS_LIBC_SUPPLEMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "availability")


def fail(message):
    print(f"availability check: {message}", file=sys.stderr)
    sys.exit(1)


def load_targets(build_dir):
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = glob.glob(os.path.join(reply, "codemodel-v2-*.json"))
    if not indexes:
        fail(f"no CMake file-API reply in {reply}")
    with open(indexes[0]) as f:
        codemodel = json.load(f)
    targets = {"": codemodel["paths"]["source"]}
    for entry in codemodel["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            target = json.load(f)
        targets[target["id"]] = target
    return targets


def program_sources(targets, program):
    """(source, flags) for every C++ source of the program and the project libraries it links."""
    top = targets[""]
    by_name = {t["name"]: t for key, t in targets.items() if key}
    if program not in by_name:
        fail(f"the CMake tree has no target {program}")
    pending, seen = [by_name[program]], set()
    units = []
    while pending:
        target = pending.pop()
        if target["id"] in seen:
            continue
        seen.add(target["id"])
        pending += [targets[d["id"]] for d in target.get("dependencies", []) if d["id"] in targets]
        for group in target.get("compileGroups", []):
            if group["language"] != "CXX":
                continue
            flags = []
            for include in group.get("includes", []):
                flags += ["-isystem" if include.get("isSystem") else "-I", include["path"]]
            flags += ["-D" + d["define"] for d in group.get("defines", [])]
            flags += [f["fragment"] for f in group.get("compileCommandFragments", [])
                      if f["fragment"].startswith("-D")]
            for index in group["sourceIndexes"]:
                path = os.path.join(top, target["sources"][index]["path"])
                units.append((path, flags))
    return units


def private_config_site(libcxx_include, work_dir):
    """A copy of libc++'s __config_site with the vendor availability annotations switched on and
    the transitive includes removed."""
    with open(os.path.join(libcxx_include, "__config_site")) as f:
        lines = f.read().splitlines()
    kept = [line for line in lines if line.strip() != AVAILABILITY_SWITCH]
    if len(kept) == len(lines):
        fail("libc++'s __config_site no longer switches the annotations off; check the setup")
    guard_end = max(i for i, line in enumerate(kept) if line.startswith("#endif"))
    kept.insert(guard_end, STRICT_INCLUDES)
    directory = os.path.join(work_dir, "libcxx-config")
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "__config_site"), "w") as f:
        f.write("\n".join(kept) + "\n")
    return directory


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    if len(sys.argv) < 6:
        fail(__doc__)
    build_dir, work_dir, clang, libcxx_include = sys.argv[1:5]
    programs = [arg.split("=", 1) for arg in sys.argv[5:]]
    targets = load_targets(build_dir)
    config_dir = private_config_site(libcxx_include, work_dir)
    jobs = os.cpu_count() or 2
    status = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for program, triples in programs:
            units = program_sources(targets, program)
            for triple in triples.split(","):
                started = time.monotonic()
                arch = triple.split("-")[0]
                base = [clang, "-target", triple, "-std=c++20", "-nostdinc++",
                        "-isystem", config_dir, "-isystem", libcxx_include]
                for directory in LIBC_INCLUDE[arch] + [MACOS_LIBC_SUPPLEMENT]:
                    base += ["-isystem", directory]
                # Darwin targets predefine __nonnull, which glibc's headers then leave undefined.
                base += ["-U__nonnull", "-D_GNU_SOURCE"]
                compile_base = base + ["-fsyntax-only"]
                futures = {pool.submit(run, compile_base + flags + [path]): path
                           for path, flags in units}
                failed = []
                for future in concurrent.futures.as_completed(futures):
                    code, errors = future.result()
                    if code != 0:
                        failed.append(futures[future])
                        sys.stderr.write(errors)
                seconds = time.monotonic() - started
                verdict = "FAILED in " + ", ".join(sorted(failed)) if failed else "ok"
                print(f"availability {program} {triple}: {len(units)} sources, {seconds:.1f} s, "
                      f"{verdict}")
                status |= bool(failed)
    return status


if __name__ == "__main__":
    sys.exit(main())
