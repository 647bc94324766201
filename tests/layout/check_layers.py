#!/usr/bin/env python3
"""Checks the line between the program's two libraries, and the floors of
the core's folders.

    check_layers.py SOURCES_FILE QT_FORBIDDEN_DIR...
    check_layers.py --self-test QT_FORBIDDEN_DIR...

SOURCES_FILE lists the sources of qmlaser_core after the line "[core]" and
those of qmlaser_window after "[window]", one absolute path a line (CMake
writes it from the targets themselves). Each QT_FORBIDDEN_DIR is an include
folder of a Qt module the core must not use (Qt Widgets, Qt Serial Port): a
header found there is a window header.

What it checks:
- a window file's name begins with "form_", a core file's never does;
- a core file includes no "form_" header and no header of a forbidden Qt
  module (<QLabel>, <QtWidgets/QLabel>, <QtSerialPort>, ...);
- a core file includes only headers of its own floor or lower ones:
  encoder < wire < app < link < jobs < panel.
Exits 1 and names each file, line and include that breaks a rule.
"""

import os
import re
import sys
import tempfile

FLOORS = ["encoder", "wire", "app", "link", "jobs", "panel"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def forbidden_headers(qt_dirs):
    """Header names of the forbidden modules, and the modules' own names."""
    names = set()
    for folder in qt_dirs:
        module = os.path.basename(os.path.normpath(folder))
        names.add(module)
        if os.path.isdir(folder):
            for entry in os.listdir(folder):
                names.add(entry)
                names.add(module + "/" + entry)
    return names


def floor_of(path, root):
    """The floor of a project file, from its folder (None outside them)."""
    parts = os.path.relpath(path, root).split(os.sep)
    return parts[0] if parts[0] in FLOORS else None


def is_window_name(path):
    return os.path.basename(path).startswith("form_")


def check_core_file(path, root, forbidden):
    """The broken rules of one core file, as lines for the operator."""
    problems = []
    own = floor_of(path, root)
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, header = match.groups()
            where = f"{os.path.relpath(path, root)}:{number}: #include {header}"
            if is_window_name(header):
                problems.append(f"{where}: a window header in a core file")
            elif bracket == "<" and header in forbidden:
                problems.append(f"{where}: a Qt Widgets or Qt Serial Port header in a core file")
            elif bracket == '"' and "/" in header:
                target = header.split("/")[0]
                if own in FLOORS and target in FLOORS and FLOORS.index(target) > FLOORS.index(own):
                    problems.append(f"{where}: {own}/ may include only {', '.join(FLOORS[:FLOORS.index(own) + 1])}")
    return problems


def check(core, window, root, forbidden):
    problems = []
    for path in core:
        if is_window_name(path):
            problems.append(f"{os.path.relpath(path, root)}: a core file named as a window file (form_)")
        problems += check_core_file(path, root, forbidden)
    for path in window:
        if not is_window_name(path):
            problems.append(f"{os.path.relpath(path, root)}: a window file whose name does not begin with form_")
    return problems


def read_sources(listing):
    groups = {"core": [], "window": []}
    group = None
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line in ("[core]", "[window]"):
                group = line[1:-1]
            elif line and group:
                groups[group].append(line)
    return groups["core"], groups["window"]


def self_test(forbidden):
    """The checker finds each kind of fault in a small tree, and passes a clean one."""
    cases = {
        "link/good.cpp": ('#include "app/platform.h"\n#include <QString>\n', 0),
        "link/window_header.cpp": ('#include "app/form_window.h"\n', 1),
        "app/upward.cpp": ('#include "jobs/raster_job.h"\n', 1),
        "jobs/widget.cpp": ("#include <QLabel>\n#include <QtWidgets/QLabel>\n", 2),
        "panel/serial.cpp": ("#include <QSerialPort>\n", 1),
        "jobs/form_named.cpp": ("", 1),
    }
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        for name, (text, _) in cases.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        for name, (_, expected) in cases.items():
            found = check([os.path.join(root, name)], [], root, forbidden)
            if len(found) != expected:
                print(f"self-test: {name}: {len(found)} problems, expected {expected}: {found}")
                failures += 1
        window_misnamed = check([], [os.path.join(root, "link/good.cpp")], root, forbidden)
        if len(window_misnamed) != 1:
            print("self-test: a window file without form_ was not found")
            failures += 1
    return failures


def main():
    args = sys.argv[1:]
    if args and args[0] == "--self-test":
        forbidden = forbidden_headers(args[1:])
        if "QLabel" not in forbidden or "QSerialPort" not in forbidden:
            print("self-test: the Qt Widgets and Qt Serial Port include folders were not given or are empty")
            return 1
        return 1 if self_test(forbidden) else 0
    if len(args) < 2:
        print(__doc__)
        return 2
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    core, window = read_sources(args[0])
    # Only the project's own files: generated ones (moc) live in the build folder.
    core = [path for path in core if floor_of(path, root)]
    window = [path for path in window if floor_of(path, root)]
    problems = check(core, window, root, forbidden_headers(args[1:]))
    for problem in problems:
        print(problem)
    print(f"{len(core)} core and {len(window)} window files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
