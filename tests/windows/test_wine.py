"""The Windows build (make windows) under Wine: the VST3 in a Windows VST3 host of
JUCE's, vantrel-render.exe, the Standalone app and the editor.

Each test class runs Wine in a prefix of its own inside a temporary folder and ends
that prefix's wineserver afterwards. The classes skip, saying why, only where Wine
or MinGW-w64 is missing; a Windows build that is missing where both are present is
a failure (make test builds it).
"""

import os
import shutil
import signal
import subprocess
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
import hostenv  # noqa: E402

WINDOWS_BUILD_DIR = os.environ.get("VANTREL_WINDOWS_BUILD_DIR", os.path.join(hostenv.SOURCE_DIR, "build-windows"))
ARTEFACTS = os.path.join(WINDOWS_BUILD_DIR, "plugin", "Vantrel_artefacts", "Release")
# JUCE 7.0.5's VST3 hosting on Windows opens the module inside the bundle, not the bundle folder.
VST3_MODULE = os.path.join(ARTEFACTS, "VST3", "Vantrel.vst3", "Contents", "x86_64-win", "Vantrel.vst3")
STANDALONE = os.path.join(ARTEFACTS, "Standalone", "Vantrel.exe")
RENDER_EXE = os.path.join(WINDOWS_BUILD_DIR, "tools", "vantrel-render.exe")
HOST_EXE = os.path.join(WINDOWS_BUILD_DIR, "tests", "windows", "programs", "vantrel-wine-host.exe")

# Where the pictures of the editor under Wine are kept for looking at.
PICTURES_DIR = os.path.join(hostenv.BUILD_DIR, "wine-pictures")

# Windows output against Linux output, factory programs on the demonstration clip: the
# Windows C runtime's expf and logf round some values differently from GNU libc's,
# which moves the last bits of a few per cent of the samples (see the manual).
LINUX_TOLERANCE = 1.0e-6


def missing_tools():
    missing = [tool for tool in ("wine", "wineserver") if shutil.which(tool) is None]
    if shutil.which("x86_64-w64-mingw32-g++-posix") is None:
        missing.append("x86_64-w64-mingw32-g++-posix")
    return missing


class WinePrefix:
    """A Wine prefix in a temporary folder, for Windows programs without (or with) a display."""

    def __init__(self, workspace):
        self.workspace = workspace
        self.env = dict(workspace.env)
        self.env.update(WINEPREFIX=workspace.path("wineprefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
        hostenv.run(["wine", "wineboot", "--init"], timeout=300, env=self.env)

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def run(self, args, timeout=120, expect=0):
        result = subprocess.run(["wine"] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                timeout=timeout, env=self.env)
        if expect is not None and result.returncode != expect:
            raise AssertionError("%s exited with %d, not %d:\n%s%s" % (" ".join(args), result.returncode, expect,
                                                                       result.stdout, result.stderr))
        return result

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)


class WineTestCase(unittest.TestCase):
    display = False

    @classmethod
    def setUpClass(cls):
        missing = missing_tools()
        if missing:
            raise unittest.SkipTest("skipped: %s not installed (Debian packages wine, wine64, "
                                    "g++-mingw-w64-x86-64-posix; make setup installs them)" % ", ".join(missing))
        for path in (VST3_MODULE, STANDALONE, RENDER_EXE, HOST_EXE):
            if not os.path.isfile(path):
                raise AssertionError("%s is missing: make windows builds it (make test runs it)" % path)
        cls.workspace = hostenv.Workspace()
        try:
            if cls.display:
                cls.workspace.start_display()
            else:
                cls.workspace.env.pop("DISPLAY", None)
            cls.wine = WinePrefix(cls.workspace)
        except BaseException:
            cls.workspace.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.wine.close()
        finally:
            cls.workspace.close()

    def path(self, name):
        return self.workspace.path(name)

    def win(self, name):
        return WinePrefix.windows_path(self.path(name))

    def linux_render(self, args):
        hostenv.run([hostenv.RENDER] + args + ["-q"])

    def windows_render(self, args, expect=0):
        return self.wine.run([RENDER_EXE] + args + ["-q"], expect=expect)

    def host(self, args, **kwargs):
        return self.wine.run([HOST_EXE, args[0], WinePrefix.windows_path(VST3_MODULE)] + args[1:], **kwargs)


class WineAudioTest(WineTestCase):
    """Sound and state: the Windows VST3 against vantrel-render.exe, Windows against Linux."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clip = cls.workspace.path("clip.wav")
        hostenv.run([hostenv.DEMO_CLIP, cls.clip])

    def test_vst3_lists_ten_parameters_and_thirteen_programs(self):
        described = self.host(["describe"]).stdout.splitlines()
        linux_params = hostenv.run([hostenv.RENDER, "--list-params"]).splitlines()
        linux_names = [line.split()[1] for line in linux_params[1:] if line and not line.startswith(" ")
                       and len(line.split()) > 1][:10]
        count = int(described[0].split()[1])
        parameters = [line.split("\t") for line in described[1:1 + count]]
        # JUCE's VST3 hosting adds a parameter of its own for the plug-in's program list.
        ours = [p[1] for p in parameters if p[1] != "Program"]
        self.assertEqual(len(ours), 10, described)
        self.assertEqual(ours, linux_names)

        programs_at = 1 + count
        self.assertEqual(described[programs_at], "programs 13")
        names = [line.split("\t", 1)[1] for line in described[programs_at + 1:]]
        linux_presets = [line.split(None, 1)[1] for line in hostenv.run([hostenv.RENDER, "--list-presets"]).splitlines()
                         if line.strip()[:1].isdigit()]
        self.assertEqual(names, linux_presets)

    def test_vst3_equals_the_windows_renderer_and_linux_within_tolerance(self):
        """Every factory program on the demonstration clip: the VST3 in a Windows host and
        vantrel-render.exe agree bit for bit; against Linux's vantrel-render they differ by
        less than LINUX_TOLERANCE. The figures are printed for the record."""
        compared = identical = 0
        largest = 0.0
        for program in range(13):
            with self.subTest(program=program):
                linux = self.path("linux-%d.wav" % program)
                self.linux_render([self.clip, linux, "--preset", str(program)])
                self.windows_render([self.win("clip.wav"), self.win("windows-%d.wav" % program),
                                     "--preset", str(program)])
                self.host(["process", self.win("clip.wav"), self.win("vst3-%d.wav" % program),
                           "--program", str(program)])

                windows = hostenv.read_audio(self.path("windows-%d.wav" % program))
                vst3 = hostenv.read_audio(self.path("vst3-%d.wav" % program))
                reference = hostenv.read_audio(linux)
                self.assertEqual(vst3.shape, windows.shape)
                self.assertTrue(np.array_equal(vst3, windows), "VST3 and renderer differ on Windows")

                self.assertEqual(windows.shape, reference.shape)
                difference = np.abs(windows.astype(np.float64) - reference)
                compared += reference.size
                identical += int(np.count_nonzero(windows == reference))
                largest = max(largest, float(difference.max()))
                self.assertLess(difference.max(), LINUX_TOLERANCE)
        print("\nWindows against Linux, 13 programs: %d samples, %d identical (%.2f %%), largest difference %.3g "
              "(%.1f dBFS)" % (compared, identical, 100.0 * identical / compared, largest,
                               20 * np.log10(max(largest, 1e-30))))

    def test_a_state_crosses_between_linux_and_windows_with_every_value(self):
        settings = ["--set", "fetInput=7.5", "--set", "fetOutput=-3", "--set", "attack=6", "--set", "release=2",
                    "--set", "ratio=ALL", "--set", "mix=40%", "--set", "clean=on", "--set", "inputTrimDb=-3.5",
                    "--set", "outputTrimDb=2.5"]
        curve = self.path("curve.png")
        self.linux_render(settings + ["--save-state", self.path("linux.state"), "--curve", curve])
        self.linux_render(["--state", self.path("linux.state"), "--save-state", self.path("linux.xml"), "--curve", curve])

        # Into the Windows VST3 and out again, and back into Linux.
        described = self.host(["state", self.win("linux.state"), self.win("windows.state")]).stdout
        self.assertIn("\tATTACK\t6", described)
        self.assertIn("\tRATIO\tALL\t", described)
        self.linux_render(["--state", self.path("windows.state"), "--save-state", self.path("back.xml"),
                           "--curve", curve])
        with open(self.path("linux.xml"), "rb") as a, open(self.path("back.xml"), "rb") as b:
            self.assertEqual(a.read(), b.read())

        # And vantrel-render.exe reads the Linux state and writes the same document.
        self.windows_render(["--state", self.win("linux.state"), "--save-state", self.win("windows.xml"),
                             "--curve", self.win("curve-w.png")])
        with open(self.path("linux.xml"), "rb") as a, open(self.path("windows.xml"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_renderer_takes_unicode_names_and_replaces_an_output_in_one_step(self):
        name = "Grüße ドラム.wav"
        shutil.copy(self.clip, self.path(name))
        out = "résultat ✓.wav"
        with open(self.path(out), "wb") as f:
            f.write(b"old")
        self.windows_render([self.win(name), self.win(out), "--preset", "3"])
        self.linux_render([self.clip, self.path("linux-3.wav"), "--preset", "3"])
        self.assertEqual(hostenv.read_audio(self.path(out)).shape, hostenv.read_audio(self.path("linux-3.wav")).shape)
        self.assertEqual([f for f in os.listdir(self.workspace.dir) if ".partial" in f], [])

        # A read-only output is refused and left as it is.
        locked = self.path("locked.wav")
        with open(locked, "wb") as f:
            f.write(b"keep")
        self.wine.run(["cmd", "/c", "attrib", "+r", WinePrefix.windows_path(locked)])
        result = self.windows_render([self.win("clip.wav"), WinePrefix.windows_path(locked)], expect=1)
        self.assertIn("read-only", result.stderr)
        with open(locked, "rb") as f:
            self.assertEqual(f.read(), b"keep")

    def test_ctrl_c_stops_the_renderer_and_leaves_nothing_behind(self):
        long_clip = self.path("long.wav")
        hostenv.run(["sox", self.clip, long_clip, "repeat", "40"])  # five and a half minutes
        folder = self.path("interrupted")
        os.makedirs(folder)
        render = subprocess.Popen(["wine", RENDER_EXE, WinePrefix.windows_path(long_clip),
                                   WinePrefix.windows_path(os.path.join(folder, "out.wav"))],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.wine.env,
                                  start_new_session=True)
        try:
            # Wine hands a SIGINT to a console program as Ctrl-C.
            hostenv.wait_until(lambda: os.listdir(folder) or render.poll() is not None, 60, "the render to start")
            os.killpg(render.pid, signal.SIGINT)
            _, errors = render.communicate(timeout=60)
        finally:
            if render.poll() is None:
                os.killpg(render.pid, signal.SIGKILL)
        self.assertEqual(render.returncode, 130, errors)
        self.assertIn("interrupted (SIGINT)", errors)
        self.assertEqual(os.listdir(folder), [])

    def test_help_and_version(self):
        usage = self.wine.run([RENDER_EXE, "--help"]).stdout
        self.assertIn("130 interrupted by Ctrl-C", usage)
        self.assertNotIn("symbolic link", usage)
        self.assertNotIn("SIGTERM", usage)
        version = self.wine.run([RENDER_EXE, "--version"]).stdout
        self.assertEqual(version.strip(), "vantrel-render " + hostenv.VERSION)


class WineDesktopTest(WineTestCase):
    """The Standalone app and the editor in windows, on a virtual display."""

    display = True

    def test_standalone_app_starts_and_quits(self):
        app = self.workspace.start(["wine", STANDALONE], "standalone", env=self.wine.env)
        title = "Vantrel " + hostenv.VERSION
        hostenv.require("xdotool")

        def geometry(window_id):
            shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id], env=self.wine.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            return {key: int(value) for key, value in (line.split("=") for line in shell)}

        def window():
            """The app's window once it is on the screen at its size, with its geometry."""
            for found in subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=self.wine.env,
                                        stdout=subprocess.PIPE, text=True).stdout.split():
                shape = geometry(found)
                if shape.get("WIDTH", 0) > 200 and shape.get("HEIGHT", 0) > 200:
                    return shape
            return None

        hostenv.wait_until(lambda: window() or not app.running(), 60, "the app's window")
        self.assertTrue(app.running(), app.output())

        # Quit as a user does, with the close button at the right of the window's title bar.
        # (Not with taskkill: under Wine its WM_CLOSE also reaches JUCE's hidden message
        # window, and the app then never hears its own quit message.) A click that comes
        # while the app is still setting its window up goes unanswered, so it is repeated
        # until the app has gone; closing Wine's audio devices can take ten seconds.
        for _ in range(6):
            if not app.running():
                break
            # (Once the window has gone, the app is on its way out: it is only waited for.)
            shown = window()
            if shown is not None:
                x = shown["X"] + shown["WIDTH"] - 18
                y = shown["Y"] + 14
                subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.wine.env, check=True)
            try:
                hostenv.wait_until(lambda: not app.running(), 20, "the app to quit")
            except TimeoutError:
                pass
        self.assertFalse(app.running(), "the app did not quit:\n" + app.output())
        self.assertEqual(app.process.returncode, 0, app.output())
        settings = self.wine.run(["cmd", "/c", "type", "%APPDATA%\\Vantrel\\Vantrel.settings"]).stdout
        self.assertIn("filterState", settings)

    def test_editor_opens_in_a_window(self):
        hostenv.require("import")
        host = self.workspace.start(["wine", HOST_EXE, "editor", WinePrefix.windows_path(VST3_MODULE), "4000"],
                                    "editor", env=self.wine.env)
        size = hostenv.wait_until(lambda: "editor " in host.output() and host.output().split("editor ")[1].split("\n")[0]
                                  or not host.running(), 60, "the editor")
        self.assertTrue(host.running(), host.output())
        width, height = (int(v) for v in size.split(" x "))

        os.makedirs(PICTURES_DIR, exist_ok=True)
        picture = os.path.join(PICTURES_DIR, "editor-wine-1x.png")
        hostenv.run(["import", "-window", "root", "-crop", "%dx%d+0+0" % (width, height), "+repage", picture],
                    env=self.wine.env)
        hostenv.wait_until(lambda: not host.running(), 60, "the host to close the editor")
        self.assertEqual(host.process.returncode, 0, host.output())

        # The panel is there: many colours, the orange of the header's name, no blank areas.
        pixels = np.asarray(self.read_picture(picture), dtype=np.int32)
        self.assertEqual(pixels.shape[:2], (height, width))
        colours = len(np.unique(pixels.reshape(-1, pixels.shape[-1]), axis=0))
        self.assertGreater(colours, 2000)
        orange = (pixels[..., 0] > 200) & (pixels[..., 1] > 90) & (pixels[..., 1] < 170) & (pixels[..., 2] < 90)
        self.assertGreater(int(orange[:40].sum()), 50, "the header's orange name")
        print("\nthe editor under Wine (%d x %d): %s" % (width, height, picture))

    @staticmethod
    def read_picture(path):
        from PIL import Image
        return Image.open(path).convert("RGB")


if __name__ == "__main__":
    unittest.main()
