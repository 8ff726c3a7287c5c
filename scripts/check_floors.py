#!/usr/bin/env python3
"""Checks the floors of the house from the sources' `#include "..."` lines,
and the size of its modules.

Usage: check_floors.py [SOURCE_ROOT]   (default: the checkout holding this script)

Exits 0 when every rule holds, 1 with one line per fault otherwise:

1. No include climbs a floor. The engine's floors, from the bottom:
   base < pinyin < dict < core < ffi (engine/<floor>/...); the application's:
   platform < ui < settings < bridge < candidates < screenshot < preferences
   < input < main (app/<floor>/..., app/main.cpp being main). A file may
   include files of its own floor or of floors below it. A folder's tests/
   belong to its floor. The shared test helpers (engine/test_support,
   app/test_support), tools/, bench/ and fuzz/ stand on no floor: they may
   include any floor, and nothing on a floor may include them.
2. The application reaches the engine only through the C header
   (engine/ffi/include/vorn_engine.h). Its tests and test helpers may also
   use the engine's scratch directory, base/temp_dir.h, which is header-only
   and compiled into no library.
3. No cycle between modules. A module is a file pair, `x.h` and `x.cpp` (a
   file without a partner is a module of its own); module A depends on
   module B when a file of A includes a file of B. Two modules that depend
   on each other, directly or through others, are a fault, and so are two
   folders that do (the folder of a file being the folder it is in, so
   app/platform and app/platform/gtk are two folders, a folder's tests/ a
   third). Across floors the first rule already rules such cycles out; this
   rule finds the ones inside a floor.

4. No module over 800 lines, and no Python file: a module's header and
   source together (a file pair as above, tests and the tests' helpers
   aside), a Python file alone (its tests too). Past that a module is split
   along its own seams. A file may stand over the limit only as an
   exception named below with its reason; an exception whose file is back
   within the limit is a fault too, so that it is removed.

tools/dev (developers' probes that may reach inside the engine) is left out
of the first three rules. Includes that name no file of the checkout (system headers
written with quotes, generated files) are ignored. Includes are resolved
the way the build resolves them: beside the including file first, then
from the include roots (engine/, app/, engine/ffi/include, the test helpers'
folders).
"""

import os
import re
import sys

ENGINE_FLOORS = ["base", "pinyin", "dict", "core", "ffi"]
APP_FLOORS = ["platform", "ui", "settings", "bridge", "candidates", "screenshot", "preferences", "input",
              "main"]
C_HEADER = "engine/ffi/include/vorn_engine.h"
APP_TEST_MAY_USE = {"engine/base/temp_dir.h"}
SCANNED = ["engine", "app", "tools", "bench", "fuzz"]
EXEMPT = ["tools/dev/"]
SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE_ROOTS = ["engine", "app", "engine/ffi/include", "engine/test_support", "app/test_support"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
MAX_LINES = 800
# Files allowed over MAX_LINES, by path (a module by its path without the
# extension), with the reason.
SIZE_EXCEPTIONS = {}


def walk_files(root, tops, extensions):
    files = []
    top_folder = os.path.normpath(root)
    for top in tops:
        for folder, dirs, names in os.walk(os.path.normpath(os.path.join(root, top))):
            # Build trees (build/ and its kind at the top) hold no sources.
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and
                             not (folder == top_folder and d.startswith("build")))
            for name in sorted(names):
                if name.endswith(extensions):
                    files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return files


def source_files(root):
    return [f for f in walk_files(root, SCANNED, SOURCE_EXTENSIONS) if not any(f.startswith(e) for e in EXEMPT)]


def resolve(root, including, written, known):
    candidates = [os.path.join(os.path.dirname(including), written)]
    candidates += [os.path.join(r, written) for r in INCLUDE_ROOTS]
    for c in candidates:
        rel = os.path.normpath(c).replace(os.sep, "/")
        if rel in known:
            return rel
    return None


def floor_of(path):
    """("engine" | "app", index) for a file on a floor, else None."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2 and parts[1] in ENGINE_FLOORS:
        return ("engine", ENGINE_FLOORS.index(parts[1]))
    if parts[0] == "app":
        if path == "app/main.cpp":
            return ("app", APP_FLOORS.index("main"))
        if len(parts) > 2 and parts[1] in APP_FLOORS:
            return ("app", APP_FLOORS.index(parts[1]))
    return None


def floor_name(floor):
    return (ENGINE_FLOORS if floor[0] == "engine" else APP_FLOORS)[floor[1]]


def is_test(path):
    return "/tests/" in path or path.startswith("app/test_support/")


def module_of(path):
    return os.path.splitext(path)[0]


def cycles(edges):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    nodes = sorted(set(edges) | {b for targets in edges.values() for b in targets})

    def visit(start):
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    component.append(n)
                    if n == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))

    for n in nodes:
        if n not in index:
            visit(n)
    return sorted(found)


def line_count(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return len(f.read().splitlines())


def oversized(root):
    """Faults of rule 4: each module and Python file over MAX_LINES that no
    exception names, and each exception whose file is within it."""
    sizes = {}  # module or Python file -> [(file, lines)]
    for path in walk_files(root, SCANNED, SOURCE_EXTENSIONS):
        if not is_test(path) and not path.startswith("engine/test_support/"):
            sizes.setdefault(module_of(path), []).append((path, line_count(root, path)))
    for path in walk_files(root, ["."], (".py",)):
        sizes[path] = [(path, line_count(root, path))]
    faults = []
    for name in sorted(sizes):
        parts = sizes[name]
        total = sum(lines for _, lines in parts)
        if total > MAX_LINES and name not in SIZE_EXCEPTIONS:
            detail = " + ".join("%s %d" % (os.path.basename(p), n) for p, n in parts)
            faults.append("%s has %d lines (%s), over the %d a module or Python file may have: split it along "
                          "its seams" % (name, total, detail, MAX_LINES))
        elif total <= MAX_LINES and name in SIZE_EXCEPTIONS:
            faults.append("%s has %d lines, within the %d, but is still named as an exception (%s): remove it "
                          "from the list" % (name, total, MAX_LINES, SIZE_EXCEPTIONS[name]))
    return faults


def describe_cycle(component, edges, why):
    members = set(component)
    lines = ["  " + a + " -> " + b + "  (" + why[(a, b)] + ")"
             for a in component for b in sorted(edges.get(a, ())) if b in members]
    return "\n".join(lines)


def check(root):
    files = source_files(root)
    known = set(files)
    faults = []
    module_edges, folder_edges = {}, {}
    module_why, folder_why = {}, {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, text in enumerate(lines, 1):
            m = INCLUDE.match(text)
            if not m:
                continue
            target = resolve(root, path, m.group(1), known)
            if target is None or target == path:
                continue
            where = "%s:%d: #include \"%s\"" % (path, number, m.group(1))
            mine, theirs = floor_of(path), floor_of(target)
            if target.startswith(("engine/test_support/", "app/test_support/")) and mine and not is_test(path):
                faults.append("%s reaches the tests' helpers (%s) from the %s floor" %
                              (where, target, floor_name(mine)))
            if mine and theirs and mine[0] == theirs[0] and theirs[1] > mine[1]:
                order = " < ".join(ENGINE_FLOORS if mine[0] == "engine" else APP_FLOORS)
                faults.append("%s climbs from the %s floor up to %s (%s: %s)" %
                              (where, floor_name(mine), floor_name(theirs), mine[0], order))
            if path.startswith("app/") and target.startswith("engine/") and target != C_HEADER and \
                    not (is_test(path) and target in APP_TEST_MAY_USE):
                faults.append("%s reaches into the engine (%s); the application uses only %s" %
                              (where, target, C_HEADER))
            a, b = module_of(path), module_of(target)
            if a != b:
                module_edges.setdefault(a, set()).add(b)
                module_why.setdefault((a, b), "%s:%d" % (path, number))
            fa, fb = os.path.dirname(path), os.path.dirname(target)
            if fa != fb:
                folder_edges.setdefault(fa, set()).add(fb)
                folder_why.setdefault((fa, fb), "%s:%d" % (path, number))
    for component in cycles(module_edges):
        faults.append("modules depend on each other: %s\n%s" %
                      (", ".join(component), describe_cycle(component, module_edges, module_why)))
    for component in cycles(folder_edges):
        faults.append("folders depend on each other: %s\n%s" %
                      (", ".join(component), describe_cycle(component, folder_edges, folder_why)))
    faults += oversized(root)
    return files, faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files, faults = check(root)
    if not files:
        print("check_floors: no sources under %s" % root, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print("check_floors: %d fault(s) in %d files" % (len(faults), len(files)))
        return 1
    print("check_floors: %d files, every include on its floor, no cycle, no module over %d lines" %
          (len(files), MAX_LINES))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
