#!/usr/bin/env python3
"""Prints, as one deb822 source file, the source ("deb-src") entries of the
Debian archives that this machine's apt uses, taken from apt's own view of
its sources: every entry whose Release file says "Origin: Debian" (or
"Debian Backports"), however it is written (one-line or deb822, a plain URI,
a mirror+file: or mirror+http: list, a local mirror, a proxy's URI). A third
party's repository is left out whatever its path, and so is a disabled
entry (apt does not list it).

    debian_sources.py [-o NAME=VALUE]...

The options go to apt as they are (as does APT_CONFIG), so that another apt
set-up can be read. apt knows an archive's origin once `apt-get update` has
fetched its Release file. Exits with 1, saying so on standard error, when no
Debian entry is found.
"""
import functools
import subprocess
import sys
from dataclasses import dataclass, field

# The origins of Debian's own archives (the main one, its updates and
# security archive; backports).
DEBIAN_ORIGINS = ("Debian", "Debian Backports")

# What `apt-get indextargets` says of each index of each entry. The origin is
# the one of the entry's Release file; the sources entry is "FILE:N", the Nth
# line of a one-line file or the Nth stanza of a deb822 file.
TARGET_FIELDS = ("REPO_URI", "RELEASE", "COMPONENT", "ORIGIN", "SOURCESENTRY")

# The entry's options that decide how its Release file is fetched and
# checked: a source entry for the same Release needs the same ones. apt does
# not print options, so they are read from the entry that apt names. The
# deb822 field names; the one-line option is the same name in lower case.
RELEASE_OPTIONS = ("Signed-By", "Trusted", "Check-Valid-Until", "Valid-Until-Min", "Valid-Until-Max",
                   "Check-Date", "Date-Max-Future", "Allow-Insecure", "Allow-Weak",
                   "Allow-Downgrade-To-Insecure", "InRelease-Path")


class AptError(Exception):
    pass


@dataclass
class Entry:
    uri: str
    suite: str
    components: list = field(default_factory=list)
    options: dict = field(default_factory=dict)   # deb822 field name -> value as written

    def stanza(self):
        lines = ["Types: deb-src", f"URIs: {self.uri}", f"Suites: {self.suite}"]
        if self.components:
            lines.append("Components: " + " ".join(self.components))
        for name, value in self.options.items():
            # A value that starts on the next line (an embedded key) keeps its
            # continuation lines as written.
            lines.append(f"{name}:{value}" if value.startswith("\n") else f"{name}: {value}")
        return "\n".join(lines)


def index_targets(apt_options):
    """One dict of TARGET_FIELDS for each index target apt lists."""
    format_ = "\t".join(f"$({name})" for name in TARGET_FIELDS)
    result = subprocess.run(["apt-get", *apt_options, "indextargets", "--format", format_],
                            stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise AptError(f"apt-get indextargets failed (exit {result.returncode}; its message is above)")
    for line in result.stdout.splitlines():
        values = line.split("\t")
        # apt leaves a field it does not know as written, e.g. "$(ORIGIN)"
        # for a Release file without an Origin.
        yield {name: "" if value == f"$({name})" else value for name, value in zip(TARGET_FIELDS, values)}


def read_lines(path):
    """A sources file's lines as apt counts them: split at newlines only (not
    at the other breaks Python knows), whatever the encoding of a comment."""
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        return f.read().split("\n")


@functools.lru_cache(maxsize=None)
def deb822_stanzas(path):
    """The stanzas of a deb822 file as apt counts them (comment lines are
    not part of them; a paragraph of comments alone is no stanza), each a
    dict of lower-case field name -> (name as written, value)."""
    stanzas, fields, last = [], {}, None
    lines = read_lines(path)
    for line in lines + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                stanzas.append(fields)
            fields, last = {}, None
        elif line[0] in " \t" and last:
            name, value = fields[last]
            fields[last] = (name, value + "\n" + line.rstrip())
        else:
            name, _, value = line.partition(":")
            last = name.strip().lower()
            fields[last] = (name.strip(), value.strip())
    return stanzas


@functools.lru_cache(maxsize=None)
def file_lines(path):
    return read_lines(path)


def one_line_options(line):
    """The options of a one-line entry ("deb [a=b c=d] URI ..."): name -> value."""
    words = line.split(None, 1)
    rest = words[1].lstrip() if len(words) > 1 else ""
    if not rest.startswith("["):
        return {}
    options = {}
    for option in rest[1:rest.find("]")].split():
        name, _, value = option.partition("=")
        options[name.lower()] = value
    return options


def release_options(sources_entry):
    """The RELEASE_OPTIONS set in the entry apt names as FILE:N."""
    path, _, number = sources_entry.rpartition(":")
    try:
        index = int(number) - 1
        if path.endswith(".sources"):
            stanza = deb822_stanzas(path)[index]
            return {stanza[name.lower()][0]: stanza[name.lower()][1] for name in RELEASE_OPTIONS
                    if name.lower() in stanza}
        options = one_line_options(file_lines(path)[index])
    except (ValueError, IndexError):
        raise AptError(f"{path} has no entry {number}, where apt says one of its sources is")
    return {name: options[name.lower()] for name in RELEASE_OPTIONS if name.lower() in options}


def debian_entries(apt_options=()):
    """Each (URI, suite) of apt's sources whose Release names one of
    DEBIAN_ORIGINS, with the components of all its entries and the options
    of its first."""
    entries = {}
    for target in index_targets(apt_options):
        if target["ORIGIN"] not in DEBIAN_ORIGINS:
            continue
        # An installation disc's Release says "Debian" too, but it holds no
        # sources, and apt would ask for the disc.
        if target["REPO_URI"].startswith("cdrom:"):
            continue
        key = (target["REPO_URI"], target["RELEASE"])
        if key not in entries:
            entries[key] = Entry(*key, options=release_options(target["SOURCESENTRY"]))
        component = target["COMPONENT"]
        if component and component not in entries[key].components:
            entries[key].components.append(component)
    return list(entries.values())


def lists_folder(apt_options):
    result = subprocess.run(["apt-config", *apt_options, "shell", "LISTS", "Dir::State::Lists/d"],
                            stdout=subprocess.PIPE, text=True)
    return result.stdout.strip().partition("=")[2].strip("'") or "apt's lists folder"


# The interface tests/package/deb_package_test.sh imports: Debian's entries
# that debootstrap can fetch from (a plain URI, not a mirror+ list), as
# (uri, suite, components, signed-by).
@functools.lru_cache(maxsize=None)
def plain_debian_entries(apt_etc):
    return tuple((entry.uri, entry.suite, entry.components, entry.options.get("Signed-By", ""))
                 for entry in debian_entries(["-o", f"Dir::Etc={apt_etc}"])
                 if entry.uri.split(":", 1)[0] in ("http", "https", "ftp", "file"))


def all_entries(apt_etc="/etc/apt"):
    return iter(plain_debian_entries(apt_etc))


def is_debian_archive(uri, apt_etc="/etc/apt"):
    return uri.rstrip("/") in {u.rstrip("/") for u, _, _, _ in plain_debian_entries(apt_etc)}


def main(argv):
    apt_options = argv[1:]
    try:
        entries = debian_entries(apt_options)
    except (AptError, OSError) as error:
        print(f"debian_sources: {error}", file=sys.stderr)
        return 1
    if not entries:
        print("debian_sources: no Debian archive: none of apt's sources has a Release file "
              f"that says \"Origin: Debian\" in {lists_folder(apt_options)} "
              "(has `apt-get update` fetched them?)", file=sys.stderr)
        return 1
    print("\n\n".join(entry.stanza() for entry in entries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
