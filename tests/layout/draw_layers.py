#!/usr/bin/env python3
"""Draws the program's folders in their floors, as text: each folder with its
number of files and the folders below it that it includes (how many
includes), top floor first, then the folders beside the floors (the tools);
an include that breaks the floors is drawn with "UP".

    draw_layers.py [LISTING]          the drawing, read from the working tree
    draw_layers.py --dot [LISTING]    the same as a Graphviz graph (dot -Tpng)

It reads the files of the layers' folders as git lists them and finds each
include as tests/layout/check_layers.py does (any spelling), a bare name in
the include folders of the file's target too: those come from LISTING, the
listing CMake writes for the layer test (build/tests/layout/layer_sources.txt
when not given). Without it, a bare name is found only beside its file.
"""

import collections
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402  (the floors and the include rules)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LISTING = os.path.join(ROOT, "build", "tests", "layout", "layer_sources.txt")


def project_files():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "*.h", "*.cpp"], capture_output=True, text=True,
                            check=True).stdout.split()
    return [os.path.join(ROOT, name) for name in listed if check_layers.floor_of(os.path.join(ROOT, name), ROOT)]


def edges(files, build):
    """(from folder, to folder) -> number of includes; and files a folder."""
    counts = collections.Counter()
    sizes = collections.Counter()
    for path in files:
        own = check_layers.floor_of(path, ROOT)
        sizes[own] += 1
        include_dirs = check_layers.include_dirs_of(path, ROOT, build)
        with open(path, encoding="utf-8") as source:
            for line in source:
                match = check_layers.INCLUDE.match(line)
                if not match:
                    continue
                target = check_layers.included_floor(path, match.group(2), ROOT, include_dirs)
                if target and target != own:
                    counts[(own, target)] += 1
    return counts, sizes


def folders():
    """Top floor first, then the folders beside the floors."""
    return list(reversed(check_layers.FLOORS)) + list(check_layers.BESIDE)


def text_drawing(counts, sizes):
    floors = check_layers.FLOORS
    lines = []
    for folder in folders():
        below = [f"{target} ({counts[(folder, target)]})" for target in folders()
                 if (folder, target) in counts and check_layers.may_include(folder, target)]
        above = [f"UP {target} ({counts[(folder, target)]})" for target in folders()
                 if (folder, target) in counts and not check_layers.may_include(folder, target)]
        name = folder if folder == "main.cpp" else folder + "/"
        if folder in check_layers.BESIDE:
            lines.append(f"beside the floors, on those up to {check_layers.BESIDE[folder]}:")
        lines.append(f"{name:<10} {sizes[folder]:>3} files  -> {', '.join(below + above) or '-'}")
        if folder in floors[1:]:
            lines.append(f"{'':<10} {'':>3}        |")
    upward = sum(count for (own, target), count in counts.items() if not check_layers.may_include(own, target))
    lines.append(f"includes that go up: {upward}")
    return "\n".join(lines)


def dot_drawing(counts, sizes):
    out = ["digraph layers {", "  rankdir=TB; node [shape=box];"]
    for folder in folders():
        out.append(f'  "{folder}" [label="{folder}\\n{sizes[folder]} files"];')
    for (own, target), count in sorted(counts.items()):
        style = "" if check_layers.may_include(own, target) else ' color=red label="UP"'
        out.append(f'  "{own}" -> "{target}" [taillabel="{count}"{style}];')
    out.append("}")
    return "\n".join(out)


def main():
    args = [arg for arg in sys.argv[1:] if arg != "--dot"]
    listing = args[0] if args else LISTING
    if os.path.exists(listing):
        _, build = check_layers.read_listing(listing)
    else:
        build = check_layers.Build(targets={}, include_dirs={})
    counts, sizes = edges(project_files(), build)
    print(dot_drawing(counts, sizes) if "--dot" in sys.argv[1:] else text_drawing(counts, sizes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
