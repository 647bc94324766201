#!/usr/bin/env python3
"""The whole window on the operator's screen: QmLaser.exe under 64-bit Wine
with the Windows style, at 100 %, 125 % and 150 % display scaling (Wine's
LogPixels 96, 120, 144), on the screens a shop has (1366 x 768 at 100 % and
125 %, 1920 x 1080 at 150 %). The program describes its controls
(QMLASER_WINDOW_DUMP): every page tab shows its whole caption with no scroll
buttons, no other caption is cut, and the window with its title bar fits
the screen above a task bar. A screenshot of each is left in the work folder.

Paths come from the environment, as for wine_program_test.py."""

import os
import re
import shutil
import time
import unittest

from wine_program_test import Config, LinuxProgram, VirtualDisplay, WinePrefix, wait_until

TASK_BAR_HEIGHT = 40          # at 100 %; it scales with the display
SCALINGS = [(96, 1366, 768), (120, 1366, 768), (144, 1920, 1080)]
PAGE_CAPTIONS = ["測量印章", "調整中心", "夾具中心", "印章測試", "待機位置"]


def cut_controls(lines):
    """The names of the controls whose caption needs more room than they give."""
    return {line.split()[1] for line in lines}


def parse_dump(text):
    window = re.search(r"^window frame=(-?\d+),(-?\d+),(\d+),(\d+) device-pixel-ratio=([\d.]+)", text, re.M)
    tab_bar = re.search(r"^tabbar PageControl1 width=(\d+) wanted=(\d+) scroll-buttons=(\d+) fits=(\w+)", text, re.M)
    tabs = re.findall(r'^tab \d+ "([^"]*)" x=(-?\d+) width=(\d+)', text, re.M)
    cut = [line for line in text.splitlines() if " caption-cut" in line]
    return window, tab_bar, tabs, cut


class WindowFit(unittest.TestCase):
    linux_cut = set()

    @classmethod
    def setUpClass(cls):
        # What the Linux program's own fonts leave cut (a few labels whose
        # captions are spaced out to their fields): the Windows program may
        # cut nothing more.
        shutil.rmtree(Config.work / "linux", ignore_errors=True)
        linux = LinuxProgram(Config.work / "linux")
        dump = Config.work / "window-linux.txt"
        dump.unlink(missing_ok=True)
        os.environ["QMLASER_WINDOW_DUMP"] = str(dump)
        try:
            linux.start()
            wait_until(dump.exists, 30, "the Linux window's description")
            time.sleep(0.5)
        finally:
            linux.stop()
            del os.environ["QMLASER_WINDOW_DUMP"]
        cls.linux_cut = cut_controls(parse_dump(dump.read_text(encoding="utf-8"))[3])

    def test_the_window_fits_at_each_scaling(self):
        for dpi, screen_width, screen_height in SCALINGS:
            with self.subTest(dpi=dpi):
                self.check_scaling(dpi, screen_width, screen_height)

    def check_scaling(self, dpi, screen_width, screen_height):
        display = VirtualDisplay(size=f"{screen_width}x{screen_height}")
        self.addCleanup(display.close)
        wine = WinePrefix(Config.work / f"fit-prefix-{dpi}", display.name)
        self.addCleanup(wine.stop)
        wine.run("reg", "add", r"HKEY_CURRENT_USER\Control Panel\Desktop", "/v", "LogPixels",
                 "/t", "REG_DWORD", "/d", str(dpi), "/f")
        # A new server, so that the whole session starts at the new scaling.
        wine.stop()
        dump = Config.work / f"window-{dpi}.txt"
        dump.unlink(missing_ok=True)
        wine.env["QMLASER_WINDOW_DUMP"] = "Z:" + str(dump).replace("/", "\\")
        process = wine.start(Config.shop / "QmLaser.exe", Config.shop)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        wait_until(dump.exists, 90, f"the window's description at {dpi} dpi")
        display.screenshot(Config.work / f"wine-window-{dpi}dpi.png")
        window, tab_bar, tabs, cut = parse_dump(dump.read_text(encoding="utf-8"))
        wine.probe("close", wine.main_window()[0])
        process.wait(timeout=60)

        self.assertIsNotNone(tab_bar, "no page control in the description")
        self.assertEqual(tab_bar.group(4), "yes", f"the tabs do not fit at {dpi} dpi: {tab_bar.group(0)}")
        self.assertEqual([caption for caption, _, _ in tabs], PAGE_CAPTIONS)
        bar_width = int(tab_bar.group(1))
        self.assertTrue(all(int(x) + int(width) <= bar_width for _, x, width in tabs), tabs)
        self.assertEqual(cut_controls(cut) - self.linux_cut, set(), f"captions cut at {dpi} dpi")

        scale = float(window.group(5))
        self.assertAlmostEqual(scale, dpi / 96, places=2)
        width, height = int(window.group(3)) * scale, int(window.group(4)) * scale
        self.assertLessEqual(width, screen_width)
        self.assertLessEqual(height, screen_height - TASK_BAR_HEIGHT * scale)


if __name__ == "__main__":
    unittest.main(verbosity=2)
