#!/usr/bin/env python3
"""QmLaser.exe as an operator meets it, under 64-bit Wine on a virtual X
display: the first start on an empty registry, a seal image that arrives in
automatic mode and reaches the machine (a pseudo-terminal linked as COM5,
read at the line's 1920 bytes a second) byte for byte as the Linux program
sends it, the machine going away in mid-job, and the installer.

Paths come from the environment (see Config); ctest sets them."""

import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import tty
import unittest
from pathlib import Path

LINE_BYTES_PER_SECOND = 1920
MAIN_TITLE_MARK = "(2007/3/16)"
SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Velquist\QmLaser"


class Config:
    wine = os.environ.get("QM_WINE64", "/usr/lib/wine/wine64")
    wineserver = os.environ.get("QM_WINESERVER", "/usr/lib/wine/wineserver64")
    shop = Path(os.environ.get("QM_SHOP_FOLDER", ""))
    installer = Path(os.environ.get("QM_INSTALLER", ""))
    probe = Path(os.environ.get("QM_WINE_PROBE", ""))
    fake_dll_dir = Path(os.environ.get("QM_FAKE_DLL_DIR", ""))
    linux_program = Path(os.environ.get("QM_LINUX_PROGRAM", ""))
    qmwire = Path(os.environ.get("QM_QMWIRE", ""))
    work = Path(os.environ.get("QM_WORK", tempfile.gettempdir()))


# --- the seal image -------------------------------------------------------


def seal_bmp(width, height, dpi, inset, burned):
    """A 1-bit BMP as the seal-design program writes it: black (kept) at
    palette index 0, white (burned) at 1, the dpi at byte 38 and the inset
    at byte 42. burned(x, y) says which pixels the laser burns."""
    stride = (width + 31) // 32 * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if burned(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), dpi, inset, 2, 2)
    return header + info + palette + pixels


def test_seal():
    """A 240 x 180 pixel seal at 400 dpi with a frame and four blocks of
    characters: about 25 KB on the line, 13 s at 19200 baud."""
    def burned(x, y):
        frame = x < 10 or y < 10 or x >= 230 or y >= 170
        if frame:
            return False
        cell_x, cell_y = (x - 10) // 110, (y - 10) // 80
        inner_x, inner_y = (x - 10) % 110, (y - 10) % 80
        stroke = (inner_x // 9) % 3 == 0 or (inner_y // 7) % 4 == 0
        return not (stroke and 8 < inner_x < 102 and 6 < inner_y < 74 and cell_x < 2 and cell_y < 2)
    return seal_bmp(240, 180, 400, 4, burned)


# --- the machine ------------------------------------------------------------


class PtyMachine:
    """A pseudo-terminal standing in for the machine: the program writes to
    the follower side; a thread takes bytes off the leader no faster than the
    line carries them. close_after: the machine goes away (its side closed)
    once it has taken that many bytes."""

    def __init__(self, close_after=None):
        self.leader, self.follower = os.openpty()
        tty.setraw(self.leader)
        tty.setraw(self.follower)
        self.path = os.ttyname(self.follower)
        self.received = bytearray()
        self.last_arrival = time.monotonic()
        self.close_after = close_after
        self.gone = False
        self._lock = threading.Lock()
        self._stop = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        chunk = LINE_BYTES_PER_SECOND // 20
        while not self._stop and not self.gone:
            ready, _, _ = select.select([self.leader], [], [], 0.05)
            if not ready:
                continue
            want = chunk
            if self.close_after is not None:
                want = min(want, self.close_after - len(self.received))
            try:
                data = os.read(self.leader, want)
            except OSError:
                data = b""
            with self._lock:
                if data:
                    self.received += data
                    self.last_arrival = time.monotonic()
                if self.close_after is not None and len(self.received) >= self.close_after:
                    os.close(self.leader)
                    self.gone = True
                    return
            time.sleep(0.05)

    def quiet_for(self, seconds):
        with self._lock:
            return time.monotonic() - self.last_arrival >= seconds

    def bytes(self):
        with self._lock:
            return bytes(self.received)

    def close(self):
        self._stop = True
        self._thread.join()
        if not self.gone:
            os.close(self.leader)
        os.close(self.follower)


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


# --- the registry export format -------------------------------------------------------


def parse_reg(text):
    """The values of an export file: name -> ("dword", int) or ("sz", str)."""
    values = {}
    for line in text.splitlines():
        match = re.match(r'^"((?:[^"\\]|\\.)*)"=(?:dword:([0-9a-fA-F]{8})|"((?:[^"\\]|\\.)*)")\s*$', line)
        if not match:
            continue
        name = match.group(1).replace('\\"', '"').replace("\\\\", "\\")
        if match.group(2) is not None:
            values[name] = ("dword", int(match.group(2), 16))
        else:
            values[name] = ("sz", match.group(3).replace('\\"', '"').replace("\\\\", "\\"))
    return values


def format_reg(values):
    lines = ["Windows Registry Editor Version 5.00", "", f"[{SETTINGS_KEY}]"]
    for name, (kind, data) in values.items():
        if kind == "dword":
            lines.append(f'"{name}"=dword:{data & 0xFFFFFFFF:08x}')
        else:
            escaped = data.replace("\\", "\\\\").replace('"', '\\"')
            lines.append(f'"{name}"="{escaped}"')
    return "\r\n".join(lines) + "\r\n"


# --- the two programs ----------------------------------------------------------


class LinuxProgram:
    """The Linux build of the program, offscreen, in a home of its own."""

    def __init__(self, root):
        self.root = Path(root)
        self.config = self.root / "config"
        self.drive_c = self.root / "drive_c"
        (self.drive_c / "STELLMAR").mkdir(parents=True, exist_ok=True)
        (self.drive_c / "TORWICK").mkdir(parents=True, exist_ok=True)
        self.settings_file = self.config / "Velquist" / "QmLaser.reg"
        self.process = None

    def start(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(self.root), XDG_CONFIG_HOME=str(self.config),
                   XDG_DATA_HOME=str(self.root / "data"), QMLASER_DRIVE_C=str(self.drive_c))
        self.process = subprocess.Popen([str(Config.linux_program)], env=env, cwd=self.root,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=20)


def wine_env(prefix, display):
    env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all", DISPLAY=display,
               WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8")
    env.pop("QMLASER_DRIVE_C", None)
    return env


def fresh_prefix_template():
    """A freshly made Wine prefix, made once for all the tests of a build
    folder (under a lock, as ctest may run them side by side) and copied
    for each test: making one takes Wine half a minute, copying it a second."""
    template = Config.work.parent / "wine-prefix-template"
    template.parent.mkdir(parents=True, exist_ok=True)
    with open(template.parent / "wine-prefix-template.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if (template / ".made").exists():
            return template
        shutil.rmtree(template, ignore_errors=True)
        env = wine_env(template, "")
        quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([Config.wine, "wineboot", "--init"], timeout=300, check=True, **quiet)
        # Shut down so that the server writes the registry out before a copy.
        subprocess.run([Config.wine, "wineboot", "--shutdown"], timeout=120, **quiet)
        subprocess.run([Config.wineserver, "-w"], timeout=120, **quiet)
        (template / ".made").write_text("made by wineboot --init\n")
        return template


class WinePrefix:
    """A Wine prefix of its own with its server, on the virtual display: a
    copy of the fresh prefix that the tests share."""

    def __init__(self, folder, display):
        self.folder = Path(folder)
        self.env = wine_env(self.folder, display)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.parent.mkdir(parents=True, exist_ok=True)
        shutil.copytree(fresh_prefix_template(), self.folder, symlinks=True)
        # One server for the prefix, and Wine's own services started here:
        # started by a later command, they would hold its output open.
        subprocess.run([Config.wineserver, "-k"], env=self.env, capture_output=True)
        subprocess.run([Config.wineserver, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run([Config.wine, "wineboot"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
        self.drive_c = self.folder / "drive_c"

    def run(self, *arguments, timeout=120, cwd=None):
        """Runs a Wine command to its end. Its output goes through files, not
        pipes: a Wine service that it starts lives on, holding what it was
        given, and a pipe would never end."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.run([Config.wine, *arguments], env=self.env, cwd=cwd, timeout=timeout,
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(process.args, process.returncode, out.read(), err.read())

    def start(self, program, cwd):
        return subprocess.Popen([Config.wine, str(program)], env=self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def windows(self):
        """The visible top-level windows: (handle, class, title)."""
        result = self.run(str(Config.probe), "windows")
        listed = []
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if len(parts) == 4:
                listed.append((parts[0], parts[1], parts[3]))
        return listed

    def main_window(self):
        return next((w for w in self.windows() if MAIN_TITLE_MARK in w[2]), None)

    def boxes(self):
        """Visible windows of the program other than its main window."""
        return [w for w in self.windows() if w[1].startswith("Qt") and MAIN_TITLE_MARK not in w[2]]

    def probe(self, *arguments):
        return self.run(str(Config.probe), *arguments)

    def settings(self):
        exported = self.folder / "exported.reg"
        exported.unlink(missing_ok=True)
        result = self.run("reg", "export", SETTINGS_KEY, str(exported), "/y")
        if result.returncode != 0 or not exported.exists():
            return {}
        return parse_reg(exported.read_bytes().decode("utf-16"))

    def import_settings(self, values):
        self.run("reg", "delete", r"HKEY_CURRENT_USER\Software\Velquist", "/f")
        if values is None:
            return
        file = self.folder / "import.reg"
        file.write_bytes(b"\xff\xfe" + format_reg(values).encode("utf-16-le"))
        result = self.run("reg", "import", str(file))
        assert result.returncode == 0, result.stderr

    def link_com(self, number, device):
        link = self.folder / "dosdevices" / f"com{number}"
        link.unlink(missing_ok=True)
        link.symlink_to(device)

    def stop(self):
        subprocess.run([Config.wineserver, "-k"], env=self.env, capture_output=True)


class VirtualDisplay:
    def __init__(self, size="1024x768"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
                                         "-nolisten", "tcp"], pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True)

    def close(self):
        self.process.terminate()
        self.process.wait()


# --- the tests --------------------------------------------------------------------


class WindowsProgram(unittest.TestCase):
    display = None
    wine = None
    defaults = None  # the settings the Linux program writes on its first start

    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()
        cls.wine = WinePrefix(Config.work / "prefix", cls.display.name)
        for folder in ("STELLMAR", "TORWICK"):
            (cls.wine.drive_c / folder).mkdir(exist_ok=True)
        shutil.rmtree(Config.work / "linux-defaults", ignore_errors=True)
        linux = LinuxProgram(Config.work / "linux-defaults")
        linux.start()
        wait_until(linux.settings_file.exists, 30, "the Linux program's settings file")
        time.sleep(1)
        linux.stop()
        cls.defaults = parse_reg(linux.settings_file.read_text(encoding="utf-8-sig"))
        cls.seal = test_seal()

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()
        cls.display.close()

    def start_program(self, cwd=None):
        process = self.wine.start(Config.shop / "QmLaser.exe", cwd or Config.shop)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        wait_until(lambda: self.wine.main_window() is not None, 90, "the main window under Wine")
        return process

    def close_program(self, process):
        self.wine.probe("close", self.wine.main_window()[0])
        process.wait(timeout=60)
        self.assertEqual(process.returncode, 0)

    def clear_arrivals(self, drive_c):
        for name in os.listdir(drive_c / "STELLMAR"):
            os.unlink(drive_c / "STELLMAR" / name)

    def automatic_settings(self):
        values = dict(self.defaults)
        values["Auto Mode"] = ("dword", 1)
        values["Serial Port"] = ("dword", 4)  # COM5
        values["Serial Port Name"] = ("sz", "")
        return values

    def engrave_arrival(self, start, drive_c, machine, timeout):
        """Drops the seal image into the arrival folder after the program's
        first empty tick, as the design program does while the operator is
        away, and waits for the job to end."""
        start()
        time.sleep(4)
        arrival = drive_c / "STELLMAR" / "SEAL@001.BMP"
        partial = drive_c / "STELLMAR" / "seal.tmp"
        partial.write_bytes(self.seal)
        partial.rename(arrival)
        wait_until(lambda: machine.bytes(), 30, "the first byte at the machine")
        wait_until(lambda: machine.quiet_for(3) or machine.gone, timeout, "the end of the job")
        return arrival

    def linux_job_bytes(self):
        if hasattr(WindowsProgram, "_linux_bytes"):
            return WindowsProgram._linux_bytes
        shutil.rmtree(Config.work / "linux-job", ignore_errors=True)
        linux = LinuxProgram(Config.work / "linux-job")
        linux.config.joinpath("Velquist").mkdir(parents=True)
        machine = PtyMachine()
        try:
            values = self.automatic_settings()
            values["Serial Port"] = ("dword", 0xFFFFFFFF)
            values["Serial Port Name"] = ("sz", machine.path)
            linux.settings_file.write_text(format_reg(values).replace("\r\n", "\n"), encoding="utf-8")
            arrival = self.engrave_arrival(linux.start, linux.drive_c, machine, 120)
            wait_until(lambda: not arrival.exists(), 30, "the Linux program to delete the engraved file")
        finally:
            linux.stop()
            machine.close()
        WindowsProgram._linux_bytes = machine.bytes()
        return WindowsProgram._linux_bytes

    def test_1_first_start_writes_every_setting_and_a_second_start_reads_them(self):
        self.wine.import_settings(None)
        process = self.start_program()
        self.display.screenshot(Config.work / "wine-window.png")
        stored = self.wine.settings()
        self.assertEqual({name: kind for name, (kind, _) in stored.items()},
                         {name: kind for name, (kind, _) in self.defaults.items()})
        self.assertEqual(sum(kind == "dword" for kind, _ in stored.values()), 13)
        # The defaults are Linux's, but for what names a place on this system.
        self.assertEqual({name: value for name, value in stored.items()},
                         {name: value for name, value in self.defaults.items()})
        self.close_program(process)

        self.wine.run("reg", "add", SETTINGS_KEY, "/v", "Speed", "/t", "REG_DWORD", "/d", "37", "/f")
        process = self.start_program()
        # Started again while it runs: the second start ends at once, its
        # window never shown, the lock in the PC's data folder.
        second = self.wine.start(Config.shop / "QmLaser.exe", Config.shop)
        self.addCleanup(lambda: second.poll() is None and second.kill())
        second.wait(timeout=60)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(len([w for w in self.wine.windows() if MAIN_TITLE_MARK in w[2]]), 1)
        self.assertEqual(self.wine.boxes(), [])
        self.assertTrue((self.wine.drive_c / "ProgramData" / "Velquist" / "QmLaser" / "QmLaser.lock").exists())
        self.close_program(process)
        self.assertEqual(self.wine.settings()["Speed"], ("dword", 37))

        # A lock left behind by a program that is gone (killed, the PC
        # switched off), in the data folder that this copied program made
        # itself: the next start takes it and shows its window, no box.
        lock = self.wine.drive_c / "ProgramData" / "Velquist" / "QmLaser" / "QmLaser.lock"
        self.assertFalse(lock.exists())
        lock.write_text("4000000\nQmLaser\n\n")  # no such process
        process = self.start_program()
        self.assertEqual(self.wine.boxes(), [])
        self.close_program(process)
        self.assertFalse(lock.exists())

    def test_2_an_automatic_arrival_reaches_the_machine_as_linux_sends_it(self):
        expected = self.linux_job_bytes()
        self.assertGreater(len(expected), 20000)
        # Started from a folder that holds a stranger's QmParam.dll: the
        # program loads its own, from its own folder.
        started_in = Config.work / "started-in"
        shutil.rmtree(started_in, ignore_errors=True)
        started_in.mkdir()
        shutil.copy(Config.fake_dll_dir / "QmParam.dll", started_in)

        self.clear_arrivals(self.wine.drive_c)
        self.wine.import_settings(self.automatic_settings())
        machine = PtyMachine()
        self.addCleanup(machine.close)
        self.wine.link_com(5, machine.path)
        holder = {}
        arrival = self.engrave_arrival(lambda: holder.setdefault("p", self.start_program(started_in)),
                                       self.wine.drive_c, machine, 120)
        wait_until(lambda: not arrival.exists(), 30, "the engraved file to be deleted")
        received = machine.bytes()
        self.assertEqual(len(received), len(expected))
        self.assertEqual(received, expected)
        decoded = subprocess.run([str(Config.qmwire), "--strict"], input=received, capture_output=True)
        self.assertEqual(decoded.returncode, 0, decoded.stdout[-2000:])
        self.close_program(holder["p"])
        stored = self.wine.settings()
        self.assertEqual(stored["Auto Mode"], ("dword", 1))
        self.assertEqual(stored["Serial Port"], ("dword", 4))

    def test_3_the_machine_going_away_mid_job_keeps_the_file_and_ends_automatic_mode(self):
        total = len(self.linux_job_bytes())
        self.clear_arrivals(self.wine.drive_c)
        self.wine.import_settings(self.automatic_settings())
        machine = PtyMachine(close_after=total * 2 // 5)
        self.addCleanup(machine.close)
        self.wine.link_com(5, machine.path)
        holder = {}
        self.engrave_arrival(lambda: holder.setdefault("p", self.start_program()), self.wine.drive_c, machine, 120)
        wait_until(lambda: self.wine.boxes(), 60, "the error box")
        box = self.wine.boxes()[0]
        self.display.screenshot(Config.work / "wine-error-box.png")
        copied = self.wine.probe("copy", box[0])
        self.assertEqual(copied.returncode, 0, "the box's text could not be copied")
        text = copied.stdout.decode("utf-8")
        match = re.search(r"COM5：寫入失敗（.*），已送出 (\d+) 位元組中的 (\d+)", text)
        self.assertIsNotNone(match, text)
        whole, sent = int(match.group(1)), int(match.group(2))
        self.assertEqual(whole, total)
        self.assertGreaterEqual(sent, total * 2 // 5)
        self.assertLess(sent, total)
        self.assertIn("已切換為手動模式", text)
        kept = sorted(os.listdir(self.wine.drive_c / "STELLMAR"))
        self.assertEqual(len(kept), 1, kept)
        self.assertIn(kept[0], text)
        self.wine.probe("key", box[0], "enter")
        wait_until(lambda: not self.wine.boxes(), 30, "the box to close")
        self.assertEqual(self.wine.settings()["Auto Mode"], ("dword", 0))
        self.close_program(holder["p"])

    def test_4_the_installer_installs_silently_and_the_installed_program_starts(self):
        fresh = WinePrefix(Config.work / "install-prefix", self.display.name)
        self.addCleanup(fresh.stop)
        result = fresh.run(str(Config.installer), "/S", timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        installed = fresh.drive_c / "Program Files" / "QmLaser"
        self.assertEqual(sorted(p.relative_to(installed).as_posix() for p in installed.rglob("*") if p.is_file()),
                         sorted([p.relative_to(Config.shop).as_posix() for p in Config.shop.rglob("*")
                                 if p.is_file()] + ["Uninstall.exe", "QmLaser-files.txt"]))
        # For all users of the PC, not only the one who installed.
        links = list(fresh.drive_c.rglob("QmLaser.lnk"))
        self.assertEqual(links, [fresh.drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs/QmLaser.lnk"])

        process = fresh.start(installed / "QmLaser.exe", installed)
        wait_until(lambda: fresh.main_window() is not None, 90, "the installed program's window")
        fresh.probe("close", fresh.main_window()[0])
        process.wait(timeout=60)
        self.assertEqual(process.returncode, 0)
        self.assertTrue(fresh.settings(), "the program stored no settings")

        # The uninstaller copies itself away and goes on from there, as it
        # must to delete itself: the files go a moment after it returns.
        result = fresh.run(str(installed / "Uninstall.exe"), "/S", timeout=300)
        self.assertEqual(result.returncode, 0)
        wait_until(lambda: not installed.exists() or not any(installed.rglob("*")), 60,
                   "the uninstaller to remove the installed files")
        self.assertTrue(fresh.settings(), "the uninstaller removed the operator's settings")
        self.assertFalse(list(fresh.drive_c.rglob("QmLaser.lnk")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
