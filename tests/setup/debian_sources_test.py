#!/usr/bin/env python3
"""The source entries made from apt's view of a machine's sources: each case
is a private apt set-up (its own sources, and a lists folder holding the
Release files that `apt-get update` would have fetched, with an empty index
beside each), so nothing goes to the network. Debian's archive is the one
whose Release says "Origin: Debian", whatever its URI or format, and the
options that govern reading that Release come with it."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "script", "debian_sources.py")
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"

INSTALLER = """\
# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main
deb http://ftp.de.debian.org/debian/ bookworm main non-free-firmware
deb-src http://ftp.de.debian.org/debian/ bookworm main non-free-firmware

deb http://security.debian.org/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/cloud.google.gpg] https://packages.cloud.google.com/apt cloud-sdk main
"""

DEB822 = f"""\
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: {KEYRING}

# the security archive
Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: {KEYRING}
"""

# Debian's cloud images: no sources.list, mirror lists instead of URIs, and
# the source entries already there.
CLOUD_IMAGE = f"""\
Types: deb deb-src
URIs: mirror+file:///etc/apt/mirrors/debian.list
Suites: bookworm bookworm-updates bookworm-backports
Components: main
Signed-By: {KEYRING}

Types: deb deb-src
URIs: mirror+file:///etc/apt/mirrors/debian-security.list
Suites: bookworm-security
Components: main
Signed-By: {KEYRING}
"""

# A disabled stanza and a paragraph of comments before the one in use, each
# with other options: the options must come from the stanza apt names.
DISABLED_FIRST = """\
Enabled: no
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /etc/apt/keyrings/old.gpg

# Types: deb
# URIs: http://deb.debian.org/debian

Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZJ2gYRYJKwYBBAHaRw8BAQdA
 -----END PGP PUBLIC KEY BLOCK-----
"""

THIRD_PARTY = """\
deb [arch=amd64 signed-by=/etc/apt/keyrings/docker.asc] https://download.docker.com/linux/debian bookworm stable
"""

# The Release files' origins by repository URI or suite; any other is Debian's.
OTHER_ORIGINS = {
    "https://download.docker.com/linux/debian": "Docker",
    "https://packages.cloud.google.com/apt": "cloud-sdk",
    "bookworm-backports": "Debian Backports",
}


def stanzas(text):
    """Each printed stanza as a dict, continuation lines kept."""
    found = []
    for block in text.strip().split("\n\n"):
        fields = {}
        for line in block.splitlines():
            if line.startswith(" "):
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        found.append(fields)
    return found


def entry(uri, suite, components, **options):
    """An expected stanza; options by their deb822 name, '_' for '-'."""
    fields = {"Types": "deb-src", "URIs": uri, "Suites": suite, "Components": components}
    fields.update({name.replace("_", "-"): value for name, value in options.items()})
    return fields


CLOUD_IMAGE_ENTRIES = [
    entry("mirror+file:/etc/apt/mirrors/debian.list/", suite, "main", Signed_By=KEYRING)
    for suite in ("bookworm", "bookworm-updates", "bookworm-backports")
] + [entry("mirror+file:/etc/apt/mirrors/debian-security.list/", "bookworm-security", "main", Signed_By=KEYRING)]


class AptSetUp:
    """A private apt configuration (APT_CONFIG) in a temporary folder."""

    def __init__(self, folder, sources):
        self.folder = folder
        self.etc = os.path.join(folder, "etc")
        self.lists = os.path.join(folder, "lists")
        for sub in ("etc/sources.list.d", "etc/apt.conf.d", "lists/partial", "cache"):
            os.makedirs(os.path.join(folder, sub))
        for name, text in sources.items():
            with open(os.path.join(self.etc, name), "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
        open(os.path.join(folder, "status"), "w").close()
        self.config = os.path.join(folder, "apt.conf")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(f'Dir::Etc "{self.etc}";\nDir::State::Lists "{self.lists}";\n'
                    f'Dir::State::status "{folder}/status";\nDir::Cache "{folder}/cache";\n'
                    'Dir::Cache::pkgcache "";\nDir::Cache::srcpkgcache "";\n')
        self.env = dict(os.environ, APT_CONFIG=self.config)

    def apt_get(self, *args):
        result = subprocess.run(["apt-get", *args], env=self.env, capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        return result.stdout

    def publish(self):
        """What `apt-get update` leaves: each entry's Release file and an
        (empty) index for each of its targets, the file names apt's own."""
        listed = self.apt_get("-o", "APT::Get::IndexTargets::ReleaseInfo=false", "indextargets",
                              "--format", "$(REPO_URI)\t$(RELEASE)\t$(METAKEY)\t$(FILENAME)")
        for line in listed.splitlines():
            uri, suite, metakey, index = line.split("\t")
            open(index, "w").close()
            release = index[:-len(metakey.replace("/", "_"))] + "Release"
            origin = OTHER_ORIGINS.get(uri.rstrip("/"), OTHER_ORIGINS.get(suite, "Debian"))
            with open(release, "w", encoding="utf-8") as f:
                f.write(f"Origin: {origin}\nLabel: {origin}\nSuite: {suite}\nCodename: {suite}\n")

    def debian_sources(self):
        return subprocess.run([sys.executable, SCRIPT], env=self.env, capture_output=True, text=True)


class DebianSources(unittest.TestCase):
    def run_on(self, sources):
        with tempfile.TemporaryDirectory() as folder:
            apt = AptSetUp(folder, sources)
            apt.publish()
            result = apt.debian_sources()
            if result.returncode == 0:
                self.check_apt_reads(apt, result.stdout)
            return result

    def check_apt_reads(self, apt, printed):
        """apt itself reads the printed file: one Release for each entry, and
        nothing but source indexes from it."""
        parts = os.path.join(apt.folder, "printed")
        lists = os.path.join(apt.folder, "printed-lists")
        os.makedirs(os.path.join(lists, "partial"))
        os.makedirs(parts)
        with open(os.path.join(parts, "debian-src.sources"), "w", encoding="utf-8") as f:
            f.write(printed)
        planned = apt.apt_get("-o", "Dir::Etc::sourcelist=/dev/null", "-o", f"Dir::Etc::sourceparts={parts}",
                              "-o", f"Dir::State::Lists={lists}", "update", "--print-uris")
        uris = [line.split("'")[1] for line in planned.splitlines() if line.startswith("'")]
        releases = {uri for uri in uris if uri.endswith("/InRelease")}
        self.assertEqual(releases, {f"{s['URIs']}dists/{s['Suites']}/InRelease" for s in stanzas(printed)})
        self.assertTrue(all("/source/Sources" in uri for uri in set(uris) - releases), uris)

    def test_debian_entries_in_every_form(self):
        cases = [
            ("the installer's one-line file: deb and deb-src once, a third party's left out",
             {"sources.list": INSTALLER},
             [entry("http://ftp.de.debian.org/debian/", "bookworm", "main non-free-firmware"),
              entry("http://security.debian.org/debian-security/", "bookworm-security", "main")]),
            ("deb822, several suites a stanza",
             {"sources.list.d/debian.sources": DEB822},
             [entry("http://deb.debian.org/debian/", "bookworm", "main contrib", Signed_By=KEYRING),
              entry("http://deb.debian.org/debian/", "bookworm-updates", "main contrib", Signed_By=KEYRING),
              entry("http://deb.debian.org/debian-security/", "bookworm-security", "main", Signed_By=KEYRING)]),
            ("a cloud image's mirror lists, backports among them",
             {"sources.list.d/debian.sources": CLOUD_IMAGE},
             CLOUD_IMAGE_ENTRIES),
            ("a trusted local mirror, a copy: mirror, a mirror+http: list and a proxy's URI",
             {"sources.list.d/local.list": "deb [ trusted=yes ] file:/srv/mirror bookworm main # local\n"
                                           "deb copy:/media/usb/debian bookworm main\n",
              "sources.list.d/proxy.list": "deb mirror+http://mirrors.example.net/debian.txt bookworm main\n"
                                           "deb http://localhost:3142/deb.debian.org/debian bookworm main\n"},
             [entry("file:/srv/mirror/", "bookworm", "main", Trusted="yes"),
              entry("copy:/media/usb/debian/", "bookworm", "main"),
              entry("mirror+http://mirrors.example.net/debian.txt/", "bookworm", "main"),
              entry("http://localhost:3142/deb.debian.org/debian/", "bookworm", "main")]),
            ("a snapshot past its Release's date",
             {"sources.list": "deb [check-valid-until=no signed-by=/etc/apt/keyrings/snap.gpg] "
                              "http://snapshot.debian.org/archive/debian/20240101T000000Z bookworm main\n"},
             [entry("http://snapshot.debian.org/archive/debian/20240101T000000Z/", "bookworm", "main",
                    Signed_By="/etc/apt/keyrings/snap.gpg", Check_Valid_Until="no")]),
            ("a third party's /debian path beside Debian's",
             {"sources.list.d/docker.list": THIRD_PARTY, "sources.list.d/debian.sources": CLOUD_IMAGE},
             CLOUD_IMAGE_ENTRIES),
            ("an installation disc left out; a comment in Latin-1 and a form feed, lines counted as apt does",
             {"sources.list": b"# Quelle f\xfcr die Installation\n"
                              b"deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main\n"
                              b"# \x0c page two\n"
                              b"deb [check-valid-until=no] http://ftp.de.debian.org/debian/ bookworm main\n"},
             [entry("http://ftp.de.debian.org/debian/", "bookworm", "main", Check_Valid_Until="no")]),
            ("a disabled stanza left out, the options of the stanza in use (an embedded key as written)",
             {"sources.list.d/debian.sources": DISABLED_FIRST},
             [entry("http://deb.debian.org/debian/", "bookworm", "main",
                    Signed_By="\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mDMEZJ2gYRYJKwYBBAHaRw8BAQdA\n"
                              " -----END PGP PUBLIC KEY BLOCK-----")]),
        ]
        for name, sources, expected in cases:
            with self.subTest(name):
                result = self.run_on(sources)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stanzas(result.stdout), expected)

    def test_no_debian_archive_is_an_error_that_says_where_apt_looked(self):
        for name, sources in [("a third party's only", {"sources.list.d/docker.list": THIRD_PARTY}),
                              ("no sources at all", {})]:
            with self.subTest(name):
                result = self.run_on(sources)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn('no Debian archive: none of apt\'s sources has a Release file that says '
                              '"Origin: Debian"', result.stderr)
                self.assertIn("/lists/", result.stderr)

    def test_an_archive_apt_has_not_fetched_is_not_taken(self):
        """Before `apt-get update` apt knows no origin: nothing is guessed from the URI."""
        with tempfile.TemporaryDirectory() as folder:
            result = AptSetUp(folder, {"sources.list.d/debian.sources": DEB822}).debian_sources()
            self.assertEqual(result.returncode, 1)
            self.assertIn("has `apt-get update` fetched them?", result.stderr)


if __name__ == "__main__":
    unittest.main()
