#!/usr/bin/env python3
"""Draws the program's folders in their floors, as text: each folder with its
number of files and the folders below it that it includes (how many
includes), top floor first; an include that goes up is drawn with "UP".

    draw_layers.py            the drawing, read from the working tree
    draw_layers.py --dot      the same as a Graphviz graph (dot -Tpng)

It reads the files of the layers' folders as git lists them and finds each
include as tests/layout/check_layers.py does (any spelling).
"""

import collections
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402  (the floors and the include rules)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def project_files():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "*.h", "*.cpp"], capture_output=True, text=True,
                            check=True).stdout.split()
    return [os.path.join(ROOT, name) for name in listed if check_layers.floor_of(os.path.join(ROOT, name), ROOT)]


def edges(files):
    """(from floor, to floor) -> number of includes; and files a floor."""
    counts = collections.Counter()
    sizes = collections.Counter()
    for path in files:
        own = check_layers.floor_of(path, ROOT)
        sizes[own] += 1
        with open(path, encoding="utf-8") as source:
            for line in source:
                match = check_layers.INCLUDE.match(line)
                if not match:
                    continue
                target = check_layers.included_floor(path, match.group(2), ROOT)
                if target and target != own:
                    counts[(own, target)] += 1
    return counts, sizes


def text_drawing(counts, sizes):
    floors = check_layers.FLOORS
    lines = []
    for floor in reversed(floors):
        below = [f"{target} ({counts[(floor, target)]})" for target in reversed(floors)
                 if (floor, target) in counts and floors.index(target) < floors.index(floor)]
        above = [f"UP {target} ({counts[(floor, target)]})" for target in floors
                 if (floor, target) in counts and floors.index(target) > floors.index(floor)]
        name = floor if floor == "main.cpp" else floor + "/"
        lines.append(f"{name:<10} {sizes[floor]:>3} files  -> {', '.join(below + above) or '-'}")
        if floor != floors[0]:
            lines.append(f"{'':<10} {'':>3}        |")
    upward = sum(count for (own, target), count in counts.items() if floors.index(target) > floors.index(own))
    lines.append(f"includes that go up: {upward}")
    return "\n".join(lines)


def dot_drawing(counts, sizes):
    floors = check_layers.FLOORS
    out = ["digraph layers {", "  rankdir=TB; node [shape=box];"]
    for floor in reversed(floors):
        out.append(f'  "{floor}" [label="{floor}\\n{sizes[floor]} files"];')
    for (own, target), count in sorted(counts.items()):
        style = ' color=red label="UP"' if floors.index(target) > floors.index(own) else ""
        out.append(f'  "{own}" -> "{target}" [taillabel="{count}"{style}];')
    out.append("}")
    return "\n".join(out)


def main():
    counts, sizes = edges(project_files())
    print(dot_drawing(counts, sizes) if "--dot" in sys.argv[1:] else text_drawing(counts, sizes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
