#!/usr/bin/env python3
"""The installer under 64-bit Wine, as an operator or an integrator meets it:
it refuses a folder that holds files of anything but a QmLaser install
(silently with a non-zero exit code, on the directory page with a message),
writing nothing; it installs into an empty or missing folder; it upgrades an
earlier install, removing the files that the new version no longer has and
keeping the operator's settings and seal images; its shortcut and uninstall
entry are for all users; the installed program carries its icon; the PC's
data folder (the job journal's) is made by the install and outlives the
uninstall with what is in it.

Paths come from the environment, as for wine_program_test.py (QM_INSTALLER,
QM_SHOP_FOLDER, QM_WINE_PROBE, QM_WORK, QM_WINE64, QM_WINESERVER) and
QM_OBJDUMP (the mingw-w64 objdump); ctest sets them."""

import os
import re
import shutil
import subprocess
import time
import unittest
from pathlib import Path

from wine_program_test import Config, VirtualDisplay, WinePrefix, wait_until

OBJDUMP = os.environ.get("QM_OBJDUMP", "x86_64-w64-mingw32-objdump")
UNINSTALL_KEY = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\QmLaser"
SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Velquist\QmLaser"
FILE_LIST = "QmLaser-files.txt"


def files_of(folder):
    """Every file under folder: relative path -> bytes."""
    folder = Path(folder)
    if not folder.exists():
        return {}
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


def plant(folder, files):
    for name, data in files.items():
        path = Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def resource_types(program):
    """The resource types of a PE file's resource directory, as objdump reads
    its top level: type id -> number of resources of that type."""
    text = subprocess.run([OBJDUMP, "-p", str(program)], check=True, capture_output=True, text=True).stdout
    section = text.split("Resource Directory section:", 1)
    types = {}
    current = None
    for line in section[1].splitlines() if len(section) == 2 else []:
        top = re.match(r"^[0-9a-f]{3}   Entry: ID: 0x([0-9a-f]+)", line)
        name = re.match(r"^[0-9a-f]{3}     Entry: ", line)
        if top:
            current = int(top.group(1), 16)
            types[current] = 0
        elif name and current is not None:
            types[current] += 1
    return types


class Installer(unittest.TestCase):
    RT_ICON, RT_GROUP_ICON = 3, 14

    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()
        cls.wine = WinePrefix(Config.work / "installer-prefix", cls.display.name)
        # A Taiwanese shop's Windows: the installer's Chinese shows in a
        # Chinese face, and Wine's own buttons speak Chinese too.
        cls.wine.env["LANG"] = "zh_TW.UTF-8"
        cls.drive_c = cls.wine.drive_c
        cls.installed = cls.drive_c / "Program Files" / "QmLaser"
        cls.all_users_link = cls.drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs/QmLaser.lnk"
        cls.shared_data = cls.drive_c / "ProgramData/Velquist/QmLaser"
        # What an install holds: the shop folder, the uninstaller, the list.
        cls.shop = files_of(Config.shop)
        cls.expected = set(cls.shop) | {"Uninstall.exe", FILE_LIST}
        # The operator's things, which no install, upgrade or uninstall touches.
        cls.seal = cls.drive_c / "STELLMAR" / "SEAL@001.BMP"
        plant(cls.seal.parent, {cls.seal.name: b"BM a seal image"})
        cls.wine.run("reg", "add", SETTINGS_KEY, "/v", "Speed", "/t", "REG_DWORD", "/d", "37", "/f")

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()
        cls.display.close()

    def run_installer(self, program, arguments):
        """Runs the installer with this exact command line (through cmd, as an
        integrator's script does: Wine would quote an argument with spaces)."""
        return self.wine.run("cmd", "/c", f"{windows_path(program)} {arguments}", timeout=300).returncode

    def uninstall(self):
        self.assertEqual(self.wine.run(str(self.installed / "Uninstall.exe"), "/S", timeout=300).returncode, 0)
        # The uninstaller copies itself away and goes on from there, as it
        # must to delete itself: the files go a moment after it returns.
        wait_until(lambda: not self.installed.exists(), 60, "the uninstaller to remove the install folder")

    def has_uninstall_entry(self):
        return self.wine.run("reg", "query", UNINSTALL_KEY).returncode == 0

    def assert_nothing_installed(self):
        self.assertFalse(self.installed.exists())
        self.assertFalse(list(self.drive_c.rglob("QmLaser.lnk")), "a Start menu entry was made")
        self.assertFalse(self.has_uninstall_entry(), "an uninstall entry was written")

    def assert_operators_things_kept(self):
        self.assertEqual(self.seal.read_bytes(), b"BM a seal image")
        self.assertIn("0x25", self.wine.run("reg", "query", SETTINGS_KEY, "/v", "Speed").stdout.decode())

    def assert_installed_as_shipped(self, folder):
        installed = files_of(folder)
        self.assertEqual(set(installed), self.expected)
        for name, data in self.shop.items():
            self.assertEqual(installed[name], data, name)
        listed = installed[FILE_LIST].decode("ascii").split()
        self.assertEqual({name.replace("\\", "/").lower() for name in listed}, {n.lower() for n in self.expected})

    def test_1_a_folder_with_files_of_its_own_is_refused_and_left_as_it_was(self):
        shop_files = {"orders.csv": b"2026-12-17;SEAL@001;done\r\n", "2026/SEAL@001.BMP": b"BM a shop's seal",
                      # A shop folder copied there by hand: no list, so not an install.
                      "QmLaser.exe": b"MZ a copy"}
        cases = [
            ("a shop's own files", r"/S /D=C:\Shop", "Shop", shop_files),
            ("another program's folder", r"/S /D=C:\Program Files\Other Tool", "Program Files/Other Tool",
             {"other.exe": b"MZ other", "data/other.dat": b"\x00\x01"}),
            ("an install holding a file that its list lacks", r"/S /D=C:\Program Files\Older",
             "Program Files/Older", {FILE_LIST: b"QmLaser.exe\r\nQmLaser-files.txt\r\n", "QmLaser.exe": b"MZ old",
                                     "notes.txt": b"the operator's notes"}),
            ("another program's Qt beside an uninstaller of its own", r"/S /D=C:\Program Files\Qt Tool",
             "Program Files/Qt Tool", {"Qt6Core.dll": b"MZ another Qt", "Uninstall.exe": b"MZ another uninstaller"}),
            ("a file, not a folder", r"/S /D=C:\Shop\orders.csv", "Shop", shop_files),
            ("Program Files itself", r"/S /D=C:\Program Files", None, {}),
            ("the drive", "/S /D=C:\\", None, {}),
            ("a bare drive name", "/S /D=C:", None, {}),
            ("a quoted folder, which NSIS would ignore", r'/S "/D=C:\Program Files\Quoted"', None, {}),
            ("a folder that is not the last argument", r"/S /D=C:\Program Files\NotLast /NCRC", None, {}),
        ]
        for name, arguments, folder, files in cases:
            with self.subTest(name):
                if folder:
                    shutil.rmtree(self.drive_c / folder, ignore_errors=True)
                    plant(self.drive_c / folder, files)
                top_level = sorted(os.listdir(self.drive_c / "Program Files"))
                self.assertNotEqual(self.run_installer(Config.installer, arguments), 0)
                if folder:
                    self.assertEqual(files_of(self.drive_c / folder), files)
                self.assertEqual(sorted(os.listdir(self.drive_c / "Program Files")), top_level)
                planted = self.drive_c / folder if folder else None
                self.assertFalse([p for p in self.drive_c.rglob("Uninstall.exe")
                                  if planted is None or planted not in p.parents])
                self.assert_nothing_installed()
                self.assertFalse(self.shared_data.exists(), "a refused install made the PC's data folder")
                if planted:
                    shutil.rmtree(planted)

    def test_2_the_directory_page_refuses_such_a_folder_with_a_message(self):
        shutil.rmtree(self.drive_c / "Shop", ignore_errors=True)
        plant(self.drive_c / "Shop", {"orders.csv": b"order"})
        # /D= fills the page's folder field, as if the operator typed it.
        process = subprocess.Popen([Config.wine, str(Config.installer), r"/D=C:\Shop"], env=self.wine.env,
                                   cwd=Config.work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())

        def installer_windows():
            return [w for w in self.wine.windows() if w[2].startswith("QmLaser ")]
        wait_until(installer_windows, 90, "the installer's first page")
        time.sleep(2)
        self.display.screenshot(Config.work / "installer-first-page.png")
        page = installer_windows()[0]
        self.wine.probe("key", page[0], "enter")  # the welcome page's Next
        time.sleep(2)
        self.wine.probe("key", page[0], "enter")  # the directory page's Next
        wait_until(lambda: [w for w in installer_windows() if w[0] != page[0]], 30, "the refusal")
        box = [w for w in installer_windows() if w[0] != page[0]][0]
        self.display.screenshot(Config.work / "installer-refusal.png")
        text = self.wine.probe("texts", box[0]).stdout.decode("utf-8")
        self.assertIn(r"C:\Shop", text)
        self.assertIn("orders.csv", text)
        self.assertIn("不屬於 QmLaser 的檔案", text)
        self.wine.probe("key", box[0], "enter")
        wait_until(lambda: box[0] not in [w[0] for w in self.wine.windows()], 30, "the message to close")
        # Still on the directory page, and nothing written.
        self.assertIsNone(process.poll())
        process.kill()
        process.wait()
        self.assertEqual(files_of(self.drive_c / "Shop"), {"orders.csv": b"order"})
        self.assert_nothing_installed()

    def test_3_an_empty_or_missing_folder_takes_the_program(self):
        for name, folder, existing in [("empty", r"C:\Empty", True), ("missing", r"C:\Tools\QmLaser", False)]:
            with self.subTest(name):
                target = self.drive_c / folder[3:].replace("\\", "/")
                shutil.rmtree(target, ignore_errors=True)
                if existing:
                    target.mkdir(parents=True)
                self.assertEqual(self.run_installer(Config.installer, f"/S /D={folder}"), 0)
                self.assert_installed_as_shipped(target)
                self.assertEqual(self.wine.run(str(target / "Uninstall.exe"), "/S", timeout=300).returncode, 0)
                wait_until(lambda: not target.exists(), 60, "the uninstaller to remove the folder")
                self.assert_operators_things_kept()

    def test_4_an_upgrade_replaces_an_earlier_install_for_all_users(self):
        self.assertEqual(self.run_installer(Config.installer, "/S"), 0)
        self.assert_installed_as_shipped(self.installed)
        self.assertTrue(self.all_users_link.exists(), "no link in the all-users Start menu")
        self.assertEqual([p for p in self.drive_c.rglob("QmLaser.lnk")], [self.all_users_link])
        self.assertTrue(self.has_uninstall_entry())
        types = resource_types(self.installed / "QmLaser.exe")
        self.assertEqual(types.get(self.RT_GROUP_ICON), 1, types)
        self.assertGreaterEqual(types.get(self.RT_ICON, 0), 1, types)
        # The PC's data folder, and a journal that a user's program wrote there.
        self.assertTrue(self.shared_data.is_dir(), "the install made no data folder for the PC")
        journal = {"jobs.journal": b'{"event":"start","file":"SEAL@001.BMP"}\n', "jobs.journal.1": b"{}\n"}
        plant(self.shared_data, journal)

        # An earlier version: a file and a plugin folder that this one no
        # longer has (on its list), and a program of other bytes.
        plant(self.installed, {"Qt5Old.dll": b"MZ old", "oldplugins/qold.dll": b"MZ old plugin",
                               "QmLaser.exe": b"MZ the old program"})
        with open(self.installed / FILE_LIST, "ab") as listed:
            listed.write(b"qt5old.dll\r\noldplugins\\qold.dll\r\n")
        self.assertEqual(self.run_installer(Config.installer, "/S"), 0)
        self.assert_installed_as_shipped(self.installed)
        self.assertFalse((self.installed / "oldplugins").exists())
        self.assert_operators_things_kept()
        self.assertEqual(files_of(self.shared_data), journal)

        self.uninstall()
        self.assert_nothing_installed()
        self.assert_operators_things_kept()
        self.assertEqual(files_of(self.shared_data), journal)

    def test_5_the_first_release_without_a_file_list_is_upgraded(self):
        # The first release's installer wrote its files, its uninstaller and
        # a Start menu entry for the installing user, and no file list.
        shutil.rmtree(self.installed, ignore_errors=True)
        plant(self.installed, {**{name: b"MZ first release" for name in self.shop}, "Uninstall.exe": b"MZ first"})
        user = next(p for p in (self.drive_c / "users").iterdir() if p.name.lower() != "public")
        users_menu = user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
        users_menu.mkdir(parents=True, exist_ok=True)
        (users_menu / "QmLaser.lnk").write_bytes(b"the first release's link")
        self.assertEqual(self.run_installer(Config.installer, "/S"), 0)
        self.assert_installed_as_shipped(self.installed)
        self.assertEqual([p for p in self.drive_c.rglob("QmLaser.lnk")], [self.all_users_link])
        self.uninstall()
        self.assert_nothing_installed()
        self.assert_operators_things_kept()


if __name__ == "__main__":
    unittest.main(verbosity=2)
