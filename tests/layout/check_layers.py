#!/usr/bin/env python3
"""Checks that the folders are layers: each file is compiled into its
folder's library, includes only headers of its own folder's floor or lower
ones, in any spelling, and only the window folder uses Qt Widgets, only the
port folder Qt Serial Port.

    check_layers.py LISTING WIDGETS_DIR SERIALPORT_DIR
    check_layers.py --self-test WIDGETS_DIR SERIALPORT_DIR

LISTING is what CMake writes from the program's targets themselves (so a file
added to any of them is checked), one line a fact:
    TARGET<TAB>source<TAB>FOLDER<TAB>FILE   the target compiles FILE (named
                                            relative to FOLDER, its folder)
    TARGET<TAB>include<TAB>DIR              the target's compiler looks in DIR
WIDGETS_DIR and SERIALPORT_DIR are the include folders of Qt Widgets and Qt
Serial Port: a header found there belongs to them.

The floors, from the bottom, and the library each one's files are compiled
into (LIBRARIES):
    encoder < wire < platform < link < jobs < journal < panel < port < window < main.cpp
The port is over the core: it implements what the link streams into and
reports in the link's terms, and the core never links it. Beside the floors,
tools/ holds programs built on the libraries up to wire (BESIDE); no other
folder includes a tool's files.

An include is found as the compiler finds it, however it is spelled:
"jobs/x.h", <jobs/x.h>, "../jobs/x.h", or a bare "x.h", looked for beside
the including file, then from the repository's root, then in the include
folders of the file's target; it is of the floor of the file found there. A
header that none of them has (yet) is of the folder its spelling names.
Exits 1 and names each file, line and include that breaks a rule.
"""

import collections
import os
import re
import sys
import tempfile

FLOORS = ["encoder", "wire", "platform", "link", "jobs", "journal", "panel", "port", "window", "main.cpp"]
# Folders beside the floors, and the top floor they may include.
BESIDE = {"tools": "wire"}
# The targets that compile each folder's files: the encoder library and its
# header-only target, the wire library's two parts, the core, the port, the
# window, the program, the tools.
CORE = ("qmlaser_core",)
LIBRARIES = {
    "encoder": ("QmParam", "qmparam_headers"),
    "wire": ("qmwire_decoder", "qmwire_preview"),
    "platform": CORE,
    "link": CORE,
    "jobs": CORE,
    "journal": CORE,
    "panel": CORE,
    "port": ("qmlaser_port",),
    "window": ("qmlaser_window",),
    "main.cpp": ("QmLaser",),
    "tools": ("qmwire",),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The Qt modules that only some floors may use: widgets in the window and
# the program's entry, which makes the application; the serial port in the
# port's folder.
ONLY_IN = {"QtWidgets": ("window", "main.cpp"), "QtSerialPort": ("port",)}

# What the build says of the program's files: the targets that compile each
# file, and the include folders of each target.
Build = collections.namedtuple("Build", ["targets", "include_dirs"])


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
    """The floor (or folder beside them) of a project file, from its folder;
    None outside them."""
    parts = os.path.relpath(path, root).split(os.sep)
    if parts == ["main.cpp"]:
        return "main.cpp"
    return parts[0] if len(parts) > 1 and (parts[0] in FLOORS or parts[0] in BESIDE) else None


def may_include(own, target):
    """Whether a file of folder `own` may include a header of folder `target`."""
    if own == target:
        return True
    if target in BESIDE:
        return False  # a tool's files are its own
    return FLOORS.index(target) <= FLOORS.index(BESIDE.get(own, own))


def allowed(own):
    """The folders a file of `own` may include, for the reader."""
    top = BESIDE.get(own, own)
    return FLOORS[:FLOORS.index(top) + 1] + ([own] if own in BESIDE else [])


def include_dirs_of(path, root, build):
    """Where the compiler looks for the headers of a file: the include folders
    of the targets that compile it, else of its folder's library (a file this
    system does not build, such as another system's port)."""
    targets = build.targets.get(path) or LIBRARIES.get(floor_of(path, root), ())
    dirs = []
    for target in targets:
        for folder in build.include_dirs.get(target, []):
            if folder not in dirs:
                dirs.append(folder)
    return dirs


def included_floor(path, header, root, include_dirs=()):
    """The floor of the project header that an include names, or None."""
    for folder in [os.path.dirname(path), root, *include_dirs]:
        found = os.path.normpath(os.path.join(folder, header))
        if os.path.isfile(found):
            # A header outside the project's folders (Qt's, a generated one)
            # is on no floor.
            inside = os.path.commonpath([found, root]) == root
            return floor_of(found, root) if inside else None
    first = header.split("/")[0]
    if "/" in header and (first in FLOORS or first in BESIDE):
        return first
    return None


def check_file(path, root, qt_headers, include_dirs=()):
    """The broken rules of one file's includes, as lines for the reader."""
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
            target = included_floor(path, header, root, include_dirs)
            if own and target and not may_include(own, target):
                problems.append(f"{where}: {own} may include only {', '.join(allowed(own))}")
    return problems


def check(files, root, qt_headers, build):
    problems = []
    for path in files:
        own = floor_of(path, root)
        name = os.path.relpath(path, root)
        if own is None:
            problems.append(f"{name}: a file of the program outside the layers' folders")
            continue
        for target in sorted(build.targets.get(path, ())):
            if target not in LIBRARIES[own]:
                problems.append(f"{name}: compiled into {target}, but the files of {own} belong to "
                                f"{' and '.join(LIBRARIES[own])}")
        problems += check_file(path, root, qt_headers, include_dirs_of(path, root, build))
    return problems


def self_test(qt_headers):
    """The checker finds each kind of fault in a small tree, and passes a clean one."""
    # File -> its text, the lines found at fault (0: the file as a whole),
    # and the target that compiles it when not its folder's library.
    cases = {
        "link/good.cpp": ('#include "platform/platform.h"\n#include "wire/wire_decoder.h"\n#include <QString>\n', []),
        "port/good.cpp": ('#include "link/line_writer.h"\n#include "panel/x.h"\n#include <QSerialPort>\n', []),
        "window/good.cpp": ('#include "port/machine_port.h"\n#include <QLabel>\n', []),
        "main.cpp": ('#include "window/program.h"\n#include <QApplication>\n', []),
        "jobs/upward_quoted.cpp": ('#include "panel/x.h"\n', [1]),
        "jobs/upward_angled.cpp": ("#include <window/main_window.h>\n", [1]),
        "jobs/upward_relative.cpp": ('#include "../panel/x.h"\n', [1]),
        "jobs/upward_to_journal.cpp": ('#include "journal/x.h"\n', [1]),
        "link/upward_to_port.cpp": ('#include <QString>\n#include "port/machine_port.h"\n', [2]),
        "panel/beside.cpp": ('#include "x.h"\n', []),
        # Bare names found through the target's include folders (the core's
        # reach window/ here): down into the encoder, and up.
        "link/bare_down.cpp": ('#include "QmParam.h"\n', []),
        "jobs/bare_upward.cpp": ('#include "QmParam.h"\n#include "main_window.h"\n', [2]),
        "jobs/widget.cpp": ("#include <QLabel>\n#include <QtWidgets/QLabel>\n", [1, 2]),
        "link/serial.cpp": ("#include <QSerialPort>\n", [1]),
        "window/serial.cpp": ("#include <QSerialPort>\n", [1]),
        # A file compiled into another folder's library.
        "port/in_the_core.cpp": ('#include "platform/platform.h"\n', [0], "qmlaser_core"),
        "jobs/in_the_port.cpp": ("", [0], "qmlaser_port"),
        # A tool is built on the encoder and the wire library alone.
        "tools/good_tool.cpp": ('#include "wire/wire_decoder.h"\n#include "QmParam.h"\n#include "tool.h"\n', []),
        "tools/upward_tool.cpp": ('#include "wire/wire_decoder.h"\n#include "link/line_rate.h"\n', [2]),
        "window/uses_a_tool.cpp": ('#include "tools/tool.h"\n', [1]),
    }
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        headers = ["panel/x.h", "journal/x.h", "encoder/QmParam.h", "window/main_window.h", "tools/tool.h"]
        for name, text in [(name, case[0]) for name, case in cases.items()] + [(name, "") for name in headers]:
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        encoder = os.path.join(root, "encoder")
        build = Build(targets={}, include_dirs={"qmlaser_core": [root, encoder, os.path.join(root, "window")],
                                                "qmlaser_port": [root, encoder], "qmwire": [root, encoder]})
        for name, case in cases.items():
            path = os.path.join(root, name)
            build.targets[path] = {case[2] if len(case) > 2 else LIBRARIES[floor_of(path, root)][0]}
        for name, case in cases.items():
            found = check([os.path.join(root, name)], root, qt_headers, build)
            lines = sorted(int(re.match(r"[^:]+(?::(\d+))?:", problem).group(1) or 0) for problem in found)
            if lines != case[1]:
                print(f"self-test: {name}: faults at lines {lines}, expected {case[1]}: {found}")
                failures += 1
        os.makedirs(os.path.join(root, "app"), exist_ok=True)
        stray = os.path.join(root, "app", "stray.cpp")
        open(stray, "w").close()
        if len(check([stray], root, qt_headers, build)) != 1:
            print("self-test: a file outside the layers' folders was not found")
            failures += 1
    return failures


def read_listing(listing):
    """The listed sources as absolute paths, and what the build says of them."""
    build = Build(targets=collections.defaultdict(set), include_dirs=collections.defaultdict(list))
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 4 and fields[1] == "source" and fields[3]:
                build.targets[os.path.normpath(os.path.join(fields[2], fields[3]))].add(fields[0])
            elif len(fields) == 3 and fields[1] == "include" and fields[2]:
                build.include_dirs[fields[0]].append(os.path.normpath(fields[2]))
    return sorted(build.targets), build


def program_files(paths, root):
    """The project's own files: generated ones (moc, the export header) live
    in the build folder."""
    return sorted(path for path in paths if os.path.commonpath([path, root]) == root
                  and not os.path.relpath(path, root).startswith(("build", "tests", "bench")))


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
    paths, build = read_listing(args[0])
    files = program_files(paths, root)
    problems = check(files, root, module_headers(args[1:]), build)
    for problem in problems:
        print(problem)
    print(f"{len(files)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
