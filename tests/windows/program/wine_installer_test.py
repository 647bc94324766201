#!/usr/bin/env python3
"""The installer under 64-bit Wine, as an operator or an integrator meets it:
it refuses a folder that holds files of anything but a QmLaser install
(silently with a non-zero exit code, on the directory page with a message),
writing nothing; it installs into an empty or missing folder; it upgrades an
earlier install, removing the files that the new version no longer has and
keeping the operator's settings and seal images; its shortcut and uninstall
entry are for all users; the installed program carries its icon; the PC's
data folder (the job journal's) is made by the install and outlives the
uninstall with what is in it; a link planted on that folder's path gets no
folder made through it and no rights granted, with a message; the empty
folders of someone else's in the folder chosen stay.

Wine 8 takes a Unix symbolic link in drive_c for a reparse point (its
attributes carry FILE_ATTRIBUTE_REPARSE_POINT), as Windows takes a junction;
its mklink makes neither. It reads every folder's owner as its own user (or,
for a file of another Unix user, ANONYMOUS LOGON), never Administrators, so
under Wine the installer never opens the data folder to all users, and its
icacls, a stub, changes nothing: what shows here is whether icacls was asked
(the stub says so on Wine's fixme channel) and the installer's message.

Paths come from the environment, as for wine_program_test.py (QM_INSTALLER,
QM_SHOP_FOLDER, QM_WINE_PROBE, QM_WORK, QM_WINE64, QM_WINESERVER) and
QM_OBJDUMP (the mingw-w64 objdump); ctest sets them."""

import hashlib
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
SHARED_DATA = r"C:\ProgramData\Velquist\QmLaser"
# What Wine's icacls, which does nothing, says of each call on the fixme channel.
ICACLS_CALL = "fixme:icacls:main stub:"


def files_of(folder):
    """Every file under folder: relative path -> bytes."""
    folder = Path(folder)
    if not folder.exists():
        return {}
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


def tree(folder):
    """Everything under folder: relative path -> a digest of a file's bytes, or
    None for a folder (links are not followed)."""
    folder = Path(folder)
    return {p.relative_to(folder).as_posix(): None if p.is_dir() else hashlib.sha256(p.read_bytes()).hexdigest()
            for p in folder.rglob("*")}


def folders_of(folder):
    return {p.relative_to(folder).as_posix() for p in Path(folder).rglob("*") if p.is_dir()}


def remove(path):
    """Removes a link, or a folder with all in it."""
    path = Path(path)
    if path.is_symlink():
        path.unlink()
    else:
        shutil.rmtree(path, ignore_errors=True)


def plant(folder, files):
    for name, data in files.items():
        path = Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def icacls_calls(stderr):
    return [line for line in stderr.decode("utf-8", "replace").splitlines() if ICACLS_CALL in line]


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

    def run_watching_icacls(self, *arguments):
        """Runs a Wine command to its end: its exit code and the icacls calls
        that it (or a program that it started) made."""
        self.wine.env["WINEDEBUG"] = "-all,fixme+icacls"
        try:
            result = self.wine.run(*arguments, timeout=300)
        finally:
            self.wine.env["WINEDEBUG"] = "-all"
        return result.returncode, icacls_calls(result.stderr)

    def installer_windows(self):
        return [w for w in self.wine.windows() if w[2].startswith("QmLaser ")]

    def install_on_its_pages(self):
        """Installs through the installer's pages into the folder that they
        offer, as an operator does, answering the one message that comes up on
        the way. Returns the message's text, the texts of the page under it
        (its line of details among them) and the icacls calls made."""
        with open(Config.work / "installer-pages.err", "w+b") as err:
            process = subprocess.Popen([Config.wine, str(Config.installer)],
                                       env=dict(self.wine.env, WINEDEBUG="-all,fixme+icacls"), cwd=Config.work,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
            self.addCleanup(lambda: process.poll() is None and process.kill())
            wait_until(self.installer_windows, 90, "the installer's first page")
            time.sleep(2)
            page = self.installer_windows()[0]
            self.wine.probe("key", page[0], "enter")  # the welcome page's Next
            time.sleep(2)
            self.wine.probe("key", page[0], "enter")  # the directory page's Install

            def message():
                return [w for w in self.installer_windows() if w[0] != page[0]]
            wait_until(message, 120, "a message of the installer")
            box = message()[0]
            text = self.wine.probe("texts", box[0]).stdout.decode("utf-8")
            details = self.wine.probe("texts", page[0]).stdout.decode("utf-8")
            self.wine.probe("key", box[0], "enter")
            wait_until(lambda: not message(), 30, "the message to close")
            time.sleep(2)
            self.wine.probe("key", page[0], "enter")  # the last page's Close
            self.assertEqual(process.wait(timeout=60), 0)
            err.seek(0)
            return text, details, icacls_calls(err.read())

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

        wait_until(self.installer_windows, 90, "the installer's first page")
        time.sleep(2)
        self.display.screenshot(Config.work / "installer-first-page.png")
        page = self.installer_windows()[0]
        self.wine.probe("key", page[0], "enter")  # the welcome page's Next
        time.sleep(2)
        self.wine.probe("key", page[0], "enter")  # the directory page's Next
        wait_until(lambda: [w for w in self.installer_windows() if w[0] != page[0]], 30, "the refusal")
        box = [w for w in self.installer_windows() if w[0] != page[0]][0]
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

    def test_6_a_link_on_the_path_of_the_pcs_data_folder_gets_no_folder_and_no_rights(self):
        """A user plants a link where the data folder goes, then an upgrade runs:
        nothing is made through the link and no rights are granted, with a
        message naming the folder; the program is installed all the same, and
        the folder that the link leads to stays as it was."""
        # Wine's icacls reports a call: else its silence below proves nothing.
        _, calls = self.run_watching_icacls("icacls", r"C:\ProgramData", "/grant", "*S-1-5-32-545:R")
        self.assertEqual(len(calls), 1)

        elsewhere = self.drive_c / "Elsewhere"
        vendor = self.shared_data.parent
        cases = [
            # The data folder would be made wherever the vendor's folder leads,
            # and opened to all users.
            ("the vendor's folder", vendor, elsewhere, r"「C:\ProgramData\Velquist」是連結"),
            # The data folder leads to the program's: every user could replace
            # QmLaser.exe.
            ("the data folder", self.shared_data, self.installed, r"「C:\ProgramData\Velquist\QmLaser」是連結"),
        ]
        self.assertEqual(self.run_installer(Config.installer, "/S"), 0)
        self.addCleanup(self.uninstall)
        for name, link, leads_to, said in cases:
            with self.subTest(name):
                remove(vendor)
                remove(elsewhere)
                plant(elsewhere, {"orders.csv": b"a user's own file"})
                link.parent.mkdir(parents=True, exist_ok=True)
                link.symlink_to(leads_to, target_is_directory=True)
                before = tree(leads_to)

                self.assertEqual(self.run_watching_icacls("cmd", "/c", f"{windows_path(Config.installer)} /S"), (0, []))
                self.assert_installed_as_shipped(self.installed)
                text, details, calls = self.install_on_its_pages()
                self.assertIn(f"未開放共用資料夾「{SHARED_DATA}」給所有使用者寫入，因為{said}", text)
                self.assertIn(f"未開放共用資料夾「{SHARED_DATA}」給所有使用者寫入：{said}", details)
                self.assertEqual(calls, [])
                self.assert_installed_as_shipped(self.installed)

                self.assertEqual(os.readlink(link), str(leads_to))
                self.assertEqual(tree(leads_to), before)

        # A data folder that another user made, as far as Wine can tell (one
        # of another Unix user): its owner is named, and nothing is granted.
        journal = {"QmLaser/jobs.journal": b"{}\n"}
        remove(vendor)
        plant(vendor, journal)
        for folder in (vendor, self.shared_data):
            os.chown(folder, 65534, 65534)
        text, details, calls = self.install_on_its_pages()
        said = r"「C:\ProgramData\Velquist」的擁有者（S-1-5-7）不是 Administrators 或 SYSTEM"
        self.assertIn(said, text)
        self.assertIn(said, details)
        self.assertEqual(calls, [])
        self.assertEqual(files_of(vendor), journal)

    def test_7_the_empty_folders_of_someone_else_in_the_folder_chosen_stay(self):
        """An upgrade and an uninstall remove only what an install put there: its
        files, and its own folders once they are empty."""
        folder = self.drive_c / "Tools" / "Shared"
        shutil.rmtree(folder, ignore_errors=True)
        theirs = {"Data", "Logs", "Logs/2026"}
        for name in theirs:
            (folder / name).mkdir(parents=True, exist_ok=True)

        self.assertEqual(self.run_installer(Config.installer, r"/S /D=C:\Tools\Shared"), 0)
        self.assert_installed_as_shipped(folder)
        self.assertLessEqual(theirs, folders_of(folder))

        # An upgrade over a version with a plugin folder that this one no
        # longer has: that folder goes, theirs stay.
        plant(folder, {"oldplugins/qold.dll": b"MZ old plugin"})
        with open(folder / FILE_LIST, "ab") as listed:
            listed.write(b"oldplugins\\qold.dll\r\n")
        self.assertEqual(self.run_installer(Config.installer, r"/S /D=C:\Tools\Shared"), 0)
        self.assert_installed_as_shipped(folder)
        self.assertNotIn("oldplugins", folders_of(folder))
        self.assertLessEqual(theirs, folders_of(folder))

        self.assertEqual(self.wine.run(str(folder / "Uninstall.exe"), "/S", timeout=300).returncode, 0)

        def only_theirs_left():
            try:
                return tree(folder) == dict.fromkeys(theirs)
            except FileNotFoundError:  # a file that went as it was read
                return False
        wait_until(only_theirs_left, 60, f"the uninstaller to leave only {sorted(theirs)}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
