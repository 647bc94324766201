#!/usr/bin/env python3
"""Prints, as one deb822 source file, the source ("deb-src") entries of the
Debian archives that this machine's apt set-up names, in either of its
formats: one-line entries (/etc/apt/sources.list, sources.list.d/*.list) and
deb822 stanzas (sources.list.d/*.sources). Only Debian's own archive is taken
(its hosts under debian.org, or a mirror's /debian and /debian-security
folders); a third party's repository is left out, as are disabled entries.

    debian_sources.py [APT_ETC]     (default /etc/apt)

Exits with 1, saying so on standard error, when no Debian entry is found.
"""
import glob
import os
import sys
from urllib.parse import urlparse

DEBIAN_FOLDERS = ("debian", "debian-security", "debian-ports")


def is_debian_archive(uri):
    parsed = urlparse(uri)
    host = (parsed.hostname or "").lower()
    if host == "debian.org" or host.endswith(".debian.org"):
        return True
    # A mirror keeps Debian's layout: .../debian or .../debian-security,
    # possibly under a snapshot's date folder.
    parts = [p for p in parsed.path.split("/") if p]
    return any(p in DEBIAN_FOLDERS for p in parts)


def one_line_entries(text):
    """(uri, suite, components, signed_by) of each 'deb'/'deb-src' line."""
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] not in ("deb", "deb-src"):
            continue
        words = words[1:]
        options = {}
        if words and words[0].startswith("["):
            option_words = []
            while words:
                word = words.pop(0)
                option_words.append(word)
                if word.endswith("]"):
                    break
            for option in " ".join(option_words).strip("[]").split():
                key, _, value = option.partition("=")
                options[key.lower()] = value
        if len(words) < 2:
            continue
        yield words[0], words[1], words[2:], options.get("signed-by", "")


def deb822_entries(text):
    """(uri, suite, components, signed_by) of each enabled stanza with Types deb or deb-src."""
    stanzas, fields, key = [], {}, None
    for raw in text.splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if fields:
                stanzas.append(fields)
            fields, key = {}, None
            continue
        if raw[0] in " \t" and key:
            fields[key] += "\n" + raw.rstrip()
            continue
        key, _, value = raw.partition(":")
        key = key.strip().lower()
        fields[key] = value.strip()
    for stanza in stanzas:
        if stanza.get("enabled", "yes").strip().lower() == "no":
            continue
        if not set(stanza.get("types", "").split()) & {"deb", "deb-src"}:
            continue
        for uri in stanza.get("uris", "").split():
            for suite in stanza.get("suites", "").split():
                yield uri, suite, stanza.get("components", "").split(), stanza.get("signed-by", "")


def all_entries(apt_etc):
    one_line = [os.path.join(apt_etc, "sources.list")]
    one_line += sorted(glob.glob(os.path.join(apt_etc, "sources.list.d", "*.list")))
    for path in one_line:
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                yield from one_line_entries(f.read())
    for path in sorted(glob.glob(os.path.join(apt_etc, "sources.list.d", "*.sources"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            yield from deb822_entries(f.read())


def source_stanzas(entries):
    seen = set()
    for uri, suite, components, signed_by in entries:
        if not is_debian_archive(uri):
            continue
        key = (uri.rstrip("/"), suite, tuple(components))
        if key in seen:
            continue
        seen.add(key)
        stanza = ["Types: deb-src", f"URIs: {uri}", f"Suites: {suite}"]
        if components:
            stanza.append("Components: " + " ".join(components))
        if signed_by:
            stanza.append(f"Signed-By: {signed_by}")
        yield "\n".join(stanza)


def main(argv):
    apt_etc = argv[1] if len(argv) > 1 else "/etc/apt"
    stanzas = list(source_stanzas(all_entries(apt_etc)))
    if not stanzas:
        print(f"debian_sources: no Debian archive in {apt_etc}/sources.list "
              f"or {apt_etc}/sources.list.d/", file=sys.stderr)
        return 1
    print("\n\n".join(stanzas))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
