#!/usr/bin/env python3
"""The source entries made from a machine's apt set-up: Debian's archive is
found in the one-line format (sources.list, sources.list.d/*.list) and in
deb822 (sources.list.d/*.sources), and a third party's repository is never
taken."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "script", "debian_sources.py")

ONE_LINE_DEBOOTSTRAP = "deb http://deb.debian.org/debian bookworm main\n"

ONE_LINE_INSTALLER = """\
# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main
deb http://ftp.de.debian.org/debian/ bookworm main non-free-firmware
deb-src http://ftp.de.debian.org/debian/ bookworm main non-free-firmware

deb http://security.debian.org/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/cloud.google.gpg] https://packages.cloud.google.com/apt cloud-sdk main
"""

DEB822 = """\
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

# the security archive
Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""

THIRD_PARTY_822 = """\
Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main
"""

DISABLED_822 = """\
Enabled: no
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
"""

MIRROR_LIST = "deb [trusted=yes] http://mirror.example.net/pub/debian/ bookworm main contrib\n"


def entries(output):
    """(uri, suite, components, signed-by) of each stanza printed."""
    found = []
    for stanza in output.strip().split("\n\n"):
        fields = dict(line.split(": ", 1) for line in stanza.splitlines())
        assert fields["Types"] == "deb-src", stanza
        found.append((fields["URIs"].rstrip("/"), fields["Suites"], fields.get("Components", ""),
                      fields.get("Signed-By", "")))
    return found


class DebianSources(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as apt_etc:
            os.makedirs(os.path.join(apt_etc, "sources.list.d"))
            for name, text in files.items():
                with open(os.path.join(apt_etc, name), "w", encoding="utf-8") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, apt_etc], capture_output=True, text=True)

    def test_machines(self):
        keyring = "/usr/share/keyrings/debian-archive-keyring.gpg"
        cases = [
            ("debootstrap's one line", {"sources.list": ONE_LINE_DEBOOTSTRAP},
             [("http://deb.debian.org/debian", "bookworm", "main", "")]),
            ("the installer's lines, a third party's left out, a source line once",
             {"sources.list": ONE_LINE_INSTALLER},
             [("http://ftp.de.debian.org/debian", "bookworm", "main non-free-firmware", ""),
              ("http://security.debian.org/debian-security", "bookworm-security", "main", "")]),
            ("deb822, several suites a stanza, a third party's and a disabled stanza left out",
             {"sources.list.d/debian.sources": DEB822, "sources.list.d/node.sources": THIRD_PARTY_822,
              "sources.list.d/next.sources": DISABLED_822},
             [("http://deb.debian.org/debian", "bookworm", "main", keyring),
              ("http://deb.debian.org/debian", "bookworm-updates", "main", keyring),
              ("http://deb.debian.org/debian-security", "bookworm-security", "main", keyring)]),
            ("a mirror's /debian folder in a .list file, both formats at once",
             {"sources.list.d/mirror.list": MIRROR_LIST, "sources.list.d/debian.sources": DEB822},
             [("http://mirror.example.net/pub/debian", "bookworm", "main contrib", ""),
              ("http://deb.debian.org/debian", "bookworm", "main", keyring),
              ("http://deb.debian.org/debian", "bookworm-updates", "main", keyring),
              ("http://deb.debian.org/debian-security", "bookworm-security", "main", keyring)]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                result = self.run_on(files)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(entries(result.stdout), expected)

    def test_no_debian_archive_is_an_error_that_names_the_folder(self):
        result = self.run_on({"sources.list.d/node.sources": THIRD_PARTY_822})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("no Debian archive in", result.stderr)

    def test_apt_reads_what_is_printed(self):
        """The output is a source file that apt itself reads: one release per
        entry, and nothing but source indexes from it."""
        result = self.run_on({"sources.list": ONE_LINE_INSTALLER, "sources.list.d/debian.sources": DEB822})
        with tempfile.TemporaryDirectory() as apt_dir:
            parts = os.path.join(apt_dir, "sources.list.d")
            os.makedirs(os.path.join(apt_dir, "lists", "partial"))
            os.makedirs(parts)
            with open(os.path.join(parts, "debian-src.sources"), "w", encoding="utf-8") as f:
                f.write(result.stdout)
            planned = subprocess.run(
                ["apt-get", "-o", "Dir::Etc::sourcelist=/dev/null", "-o", f"Dir::Etc::sourceparts={parts}",
                 "-o", f"Dir::State::Lists={apt_dir}/lists", "update", "--print-uris"],
                capture_output=True, text=True)
            self.assertEqual(planned.returncode, 0, planned.stderr)
            uris = [line.split("'")[1] for line in planned.stdout.splitlines() if line.startswith("'")]
            releases = {uri for uri in uris if uri.endswith("/InRelease")}
            self.assertEqual(releases, {f"{uri}/dists/{suite}/InRelease" for uri, suite, _, _ in entries(result.stdout)})
            self.assertTrue(all("/source/Sources" in uri for uri in set(uris) - releases), uris)

if __name__ == "__main__":
    unittest.main()
