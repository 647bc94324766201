#!/usr/bin/env python3
"""Checks that the folders are layers: a file includes only headers of its
own folder's floor or lower ones, in any spelling, and only the window
folder uses Qt Widgets, only the port folder Qt Serial Port.

    check_layers.py SOURCES_FILE WIDGETS_DIR SERIALPORT_DIR
    check_layers.py --self-test WIDGETS_DIR SERIALPORT_DIR

SOURCES_FILE lists the sources of the program's libraries, one a line after
the folder of its target and a tab (CMake writes it from the targets
themselves, so a file added to any of them is checked). WIDGETS_DIR and SERIALPORT_DIR are the include folders
of Qt Widgets and Qt Serial Port: a header found there belongs to them.

The floors, from the bottom:
    encoder < wire < platform < link < jobs < panel < port < window < main.cpp
The port is over the core: it implements what the link streams into and
reports in the link's terms, and the core never links it.
An include is found however it is spelled: "jobs/x.h", <jobs/x.h>,
"../jobs/x.h", or a bare "x.h" of the file's own folder. Exits 1 and names
each file, line and include that breaks a rule.
"""

import os
import re
import sys
import tempfile

FLOORS = ["encoder", "wire", "platform", "link", "jobs", "panel", "port", "window", "main.cpp"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The Qt modules that only some floors may use: widgets in the window and
# the program's entry, which makes the application; the serial port in the
# port's folder.
ONLY_IN = {"QtWidgets": ("window", "main.cpp"), "QtSerialPort": ("port",)}


def module_headers(qt_dirs):
    """Header name -> module, for the given Qt include folders."""
    headers = {}
    for folder in qt_dirs:
        module = os.path.basename(os.path.normpath(folder))
        headers[module] = module
        if os.path.isdir(folder):
            for entry in os.listdir(folder):
                headers[entry] = module
                headers[module + "/" + entry] = module
    return headers


def floor_of(path, root):
    """The floor of a project file, from its folder (None outside them)."""
    parts = os.path.relpath(path, root).split(os.sep)
    if parts == ["main.cpp"]:
        return "main.cpp"
    return parts[0] if len(parts) > 1 and parts[0] in FLOORS else None


def included_floor(path, header, root):
    """The floor of the project header that an include names, or None."""
    first = header.split("/")[0]
    if first in FLOORS and "/" in header:
        return first
    # Relative to the including file: "../jobs/x.h", or "x.h" beside it.
    resolved = os.path.normpath(os.path.join(os.path.dirname(path), header))
    if os.path.commonpath([resolved, root]) == root and os.path.exists(resolved):
        return floor_of(resolved, root)
    return None


def check_file(path, root, qt_headers):
    """The broken rules of one file, as lines for the reader."""
    problems = []
    own = floor_of(path, root)
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            _, header = match.groups()
            where = f"{os.path.relpath(path, root)}:{number}: #include {header}"
            module = qt_headers.get(header)
            if module in ONLY_IN and own not in ONLY_IN[module]:
                problems.append(f"{where}: {module} belongs to {' and '.join(ONLY_IN[module])} only")
                continue
            target = included_floor(path, header, root)
            if own and target and FLOORS.index(target) > FLOORS.index(own):
                problems.append(f"{where}: {own} may include only {', '.join(FLOORS[:FLOORS.index(own) + 1])}")
    return problems


def check(files, root, qt_headers):
    problems = []
    for path in files:
        if floor_of(path, root) is None:
            problems.append(f"{os.path.relpath(path, root)}: a file of the program outside the layers' folders")
            continue
        problems += check_file(path, root, qt_headers)
    return problems


def self_test(qt_headers):
    """The checker finds each kind of fault in a small tree, and passes a clean one."""
    cases = {
        "link/good.cpp": ('#include "platform/platform.h"\n#include "wire/wire_decoder.h"\n#include <QString>\n', 0),
        "port/good.cpp": ('#include "link/line_writer.h"\n#include "panel/x.h"\n#include <QSerialPort>\n', 0),
        "window/good.cpp": ('#include "panel/x.h"\n#include <QLabel>\n', 0),
        "main.cpp": ('#include "window/program.h"\n#include <QApplication>\n', 0),
        "jobs/upward_quoted.cpp": ('#include "panel/x.h"\n', 1),
        "jobs/upward_angled.cpp": ("#include <window/main_window.h>\n", 1),
        "jobs/upward_relative.cpp": ('#include "../panel/x.h"\n', 1),
        "link/upward_to_port.cpp": ('#include <QString>\n#include "port/machine_port.h"\n', 1),
        "panel/beside.cpp": ('#include "x.h"\n', 0),
        "jobs/widget.cpp": ("#include <QLabel>\n#include <QtWidgets/QLabel>\n", 2),
        "link/serial.cpp": ("#include <QSerialPort>\n", 1),
        "window/serial.cpp": ("#include <QSerialPort>\n", 1),
    }
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        for name, (text, _) in cases.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        os.makedirs(os.path.join(root, "panel"), exist_ok=True)
        open(os.path.join(root, "panel", "x.h"), "w").close()
        for name, (_, expected) in cases.items():
            found = check([os.path.join(root, name)], root, qt_headers)
            if len(found) != expected:
                print(f"self-test: {name}: {len(found)} problems, expected {expected}: {found}")
                failures += 1
        os.makedirs(os.path.join(root, "app"), exist_ok=True)
        stray = os.path.join(root, "app", "stray.cpp")
        open(stray, "w").close()
        if len(check([stray], root, qt_headers)) != 1:
            print("self-test: a file outside the layers' folders was not found")
            failures += 1
    return failures


def read_sources(listing):
    """The listed sources as absolute paths ("folder<TAB>source" lines)."""
    paths = []
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            folder, _, source = line.rstrip("\n").partition("\t")
            if source:
                paths.append(os.path.normpath(os.path.join(folder, source)))
    return paths


def main():
    args = sys.argv[1:]
    if args and args[0] == "--self-test":
        qt_headers = module_headers(args[1:])
        if qt_headers.get("QLabel") != "QtWidgets" or qt_headers.get("QSerialPort") != "QtSerialPort":
            print("self-test: the Qt Widgets and Qt Serial Port include folders were not given or are empty")
            return 1
        return 1 if self_test(qt_headers) else 0
    if len(args) < 2:
        print(__doc__)
        return 2
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    # Only the project's own files: generated ones (moc, the export header)
    # live in the build folder.
    files = sorted({path for path in read_sources(args[0]) if os.path.commonpath([path, root]) == root
                    and not os.path.relpath(path, root).startswith(("build", "tests", "tools", "bench"))})
    problems = check(files, root, module_headers(args[1:]))
    for problem in problems:
        print(problem)
    print(f"{len(files)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
