#!/usr/bin/env python3
"""QmLaser.exe under 64-bit Wine with a machine that stops taking bytes in
mid-job while its line stays connected (the pseudo-terminal's output held, as
a machine holding its handshake line would): the job must end as failed
within seconds, saying that the write timed out, with no more bytes counted
as sent than left the program; the seal image stays and automatic mode ends.
Before that, the line the program sets on the port: 19200 baud, 8 data bits,
no parity, one stop bit, no flow control, whatever the port had before.

Paths come from the environment, as for wine_program_test.py (QM_SHOP_FOLDER,
QM_WINE_PROBE, QM_WORK, QM_WINE64, QM_WINESERVER); ctest sets them."""

import os
import re
import select
import termios
import threading
import time
import unittest

import wine_program_test as program
from wine_program_test import Config, wait_until


class StallingMachine(program.PtyMachine):
    """Takes bytes at the line's pace until it has `stall_after` of them, then
    suspends the pseudo-terminal's output: the program's writes find no room
    and nothing more arrives, though the device stays open."""

    def __init__(self, stall_after):
        self.stall_after = stall_after
        self.stalled = threading.Event()
        super().__init__()

    def _read(self):
        chunk = program.LINE_BYTES_PER_SECOND // 20
        while not self._stop:
            with self._lock:
                want = min(chunk, self.stall_after - len(self.received))
            if want <= 0:
                termios.tcflow(self.follower, termios.TCOOFF)
                self.stalled.set()
                return
            ready, _, _ = select.select([self.leader], [], [], 0.05)
            if not ready:
                continue
            data = os.read(self.leader, want)
            with self._lock:
                self.received += data
                self.last_arrival = time.monotonic()
            time.sleep(0.05)

    def resume_and_drain(self):
        """Lets the held bytes out and takes everything that arrives."""
        termios.tcflow(self.follower, termios.TCOON)
        while select.select([self.leader], [], [], 1.0)[0]:
            data = os.read(self.leader, 4096)
            if not data:
                break
            with self._lock:
                self.received += data


def set_wrong_line(fd):
    """A line unlike the machine's: 9600 baud, 7 data bits, even parity, two
    stop bits, XON/XOFF and RTS/CTS flow control."""
    iflag, oflag, cflag, lflag, _, _, cc = termios.tcgetattr(fd)
    iflag |= termios.IXON | termios.IXOFF
    cflag = (cflag & ~termios.CSIZE) | termios.CS7 | termios.PARENB | termios.CSTOPB | termios.CRTSCTS
    termios.tcsetattr(fd, termios.TCSANOW, [iflag, oflag, cflag, lflag, termios.B9600, termios.B9600, cc])


class PortStall(unittest.TestCase):
    def setUp(self):
        self.display = program.VirtualDisplay()
        self.addCleanup(self.display.close)
        self.wine = program.WinePrefix(Config.work / "prefix", self.display.name)
        self.addCleanup(self.wine.stop)
        self.arrivals = self.wine.drive_c / "STELLMAR"
        self.arrivals.mkdir()
        (self.wine.drive_c / "TORWICK").mkdir()
        # The settings not named here take their defaults.
        self.wine.import_settings({"Auto Mode": ("dword", 1), "Serial Port": ("dword", 4),  # COM5
                                   "Serial Port Name": ("sz", "")})

    def test_a_machine_that_stops_taking_bytes_ends_the_job_as_failed_in_seconds(self):
        machine = StallingMachine(stall_after=6000)
        self.addCleanup(machine.close)
        set_wrong_line(machine.follower)
        self.wine.link_com(5, machine.path)
        process = self.wine.start(Config.shop / "QmLaser.exe", Config.shop)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        wait_until(lambda: self.wine.main_window() is not None, 90, "the main window under Wine")
        time.sleep(4)
        partial = self.arrivals / "seal.tmp"
        partial.write_bytes(program.test_seal())
        partial.rename(self.arrivals / "SEAL@001.BMP")
        wait_until(lambda: machine.bytes(), 30, "the first byte at the machine")

        iflag, _, cflag, _, ispeed, ospeed, _ = termios.tcgetattr(machine.follower)
        self.assertEqual((ispeed, ospeed), (termios.B19200, termios.B19200))
        self.assertEqual(cflag & termios.CSIZE, termios.CS8)
        self.assertEqual(cflag & (termios.PARENB | termios.CSTOPB | termios.CRTSCTS), 0)
        self.assertEqual(iflag & (termios.IXON | termios.IXOFF), 0)

        self.assertTrue(machine.stalled.wait(60), "the machine never got its first 6000 bytes")
        stalled_at = time.monotonic()
        wait_until(lambda: self.wine.boxes(), 30, "the error box after the machine stopped taking bytes")
        self.assertLess(time.monotonic() - stalled_at, 30)
        box = self.wine.boxes()[0]
        self.display.screenshot(Config.work / "wine-stall-box.png")
        copied = self.wine.probe("copy", box[0])
        self.assertEqual(copied.returncode, 0, "the box's text could not be copied")
        text = copied.stdout.decode("utf-8")
        match = re.search(r"COM5：寫入失敗（寫入逾時：序列埠在 \d+ 毫秒內只接受了 (\d+) 位元組中的 (\d+)），"
                          r"已送出 (\d+) 位元組中的 (\d+)", text)
        self.assertIsNotNone(match, text)
        offered, taken, whole, sent = (int(group) for group in match.groups())
        self.assertLess(taken, offered)
        self.assertLess(sent, whole)
        # What reached the machine, with what the line still held let out,
        # is no more than the program counts as sent.
        machine.resume_and_drain()
        self.assertGreaterEqual(sent, 6000)
        self.assertLessEqual(len(machine.bytes()), sent)
        self.assertIn("已切換為手動模式", text)
        self.assertEqual(os.listdir(self.arrivals), ["SEAL@001.BMP"])

        # The program goes on: the box closes and the program ends normally.
        self.wine.probe("key", box[0], "enter")
        wait_until(lambda: not self.wine.boxes(), 30, "the box to close")
        self.assertEqual(self.wine.settings()["Auto Mode"], ("dword", 0))
        self.wine.probe("close", self.wine.main_window()[0])
        process.wait(timeout=60)
        self.assertEqual(process.returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
