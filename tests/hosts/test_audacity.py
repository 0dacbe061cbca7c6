"""Vantrel's LV2 in Audacity 3.2.4 (Debian's build: LV2 only), driven as a script drives it:
Audacity under Xvfb in a private home, its commands sent through mod-script-pipe.

What it checks: Audacity's plug-in scan takes the bundle as a valid effect; a preset applied
to the demonstration clip (stereo, and a mono copy) and exported as 32-bit float WAV is
vantrel-render's result with that program, sample for sample; and the effect's dialog opens
from the Effect menu (its picture is kept as build/tests/hosts/audacity-effect.png).

How Audacity 3.2.4 behaves, and how the test deals with it:
- It scans plug-ins it has not seen when it starts, instantiating each one in a helper
  process; that process loads the script module too and takes over the command pipes. So
  Audacity starts twice: once without the module, for the scan, and once with it.
- It searches LV2_PATH and then the system's LV2 folders, whatever LV2_PATH says. The
  plug-ins found there are written into its registry beforehand as disabled: it scans
  only Vantrel, and the test does not depend on other packages' plug-ins.
- It also searches a folder "lv2" relative to its working directory, and crashes when one
  holds a bundle: it runs in an empty folder of its own.
- Killed, it leaves its unsaved project behind and offers to recover it at the next start
  (a modal box): every start gets an empty folder for temporary files.
- A script applies a plug-in's factory preset with Use_Preset="Factory Preset:NAME" (NAME
  its rdfs:label), Audacity's defaults with Use_Preset="<Factory Defaults>". A name the
  plug-in does not have leaves the command unanswered: never send one.
- It processes in blocks of 8192 frames (its LV2 buffer size, Preferences > Effects), the
  last one shorter.
- An effect's dialog is modal; a script command never opens it. The dialog is opened from
  the Effect menu with keys (xdotool), and Audacity keeps answering the pipe meanwhile.
  Debian's build points suil at an empty module folder, so it cannot embed an X11 UI: the
  dialog shows Audacity's own controls for the control ports, not Vantrel's panel.

Run from ctest, which sets VANTREL_BUILD_DIR. The command pipes are per user, so the test
runs alone (RUN_SERIAL)."""

import base64
import errno
import json
import os
import re
import select
import struct
import subprocess
import time
import unittest

import numpy as np

import hostenv
from hostenv import LV2_URI, run

# Where Debian installs the script module, and the folders Audacity 3.2.4 searches for
# LV2 bundles after LV2_PATH (HOME is the private one).
SCRIPT_MODULE = "/usr/lib/audacity/modules/mod-script-pipe.so"
AUDACITY_LV2_FOLDERS = ["$HOME/.lv2", "/usr/local/lib/lv2", "/usr/lib/lv2", "/usr/local/lib64/lv2", "/usr/lib64/lv2"]

# Audacity's name for an effect in scripts: its name, capitalised word by word, without spaces.
COMMAND = "Vantrel"
# How Audacity files the LV2 in its registry and menus (type, family, vendor, name, URI).
PLUGIN_ID = "Effect_LV2_Orlind LLC_Vantrel_" + LV2_URI

# The blocks Audacity hands an LV2 effect (its LV2 buffer size, unless changed).
AUDACITY_BLOCK = 8192

# Presets that change the clip audibly, each in its own way.
PRESETS = ["Vocal / Up Front", "Drums / Smash Parallel"]


def read_config(path):
    """An Audacity settings file (wxWidgets' format) as {group: {key: value}}; the group
    names without their escapes."""
    groups = {"": {}}
    group = groups[""]
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                group = groups.setdefault(re.sub(r"\\(.)", r"\1", line[1:-1]), {})
            elif "=" in line:
                key, value = line.split("=", 1)
                group[key] = value
    return groups


def menu_items(menus, heading):
    """The items of one of Audacity's menus (GetInfo: Type=Menus lists every item with its depth)."""
    items, inside = [], False
    for item in menus:
        if item["depth"] == 0:
            inside = item["label"] == heading
        elif inside and item["depth"] == 1:
            items.append(item)
    return items


def wav_format(path):
    """A WAV file's sample format tag (1 integer, 3 float), channels, rate and bits."""
    with open(path, "rb") as f:
        data = f.read(4096)
    at = data.index(b"fmt ") + 8
    return struct.unpack("<HHIxxxxxxH", data[at:at + 16])


def disabled_registry_entry(uri):
    """A registry entry for an LV2 plug-in that Audacity 3.2.4 takes as already scanned,
    invalid and disabled: it neither loads the plug-in nor lists it."""
    plugin_id = base64.b64encode(("Effect_LV2___" + uri).encode()).decode()
    return "\n".join([
        "[pluginregistry/Effect/base64\\:%s]" % plugin_id.replace("=", "\\="),
        "Path=" + uri, "Symbol=" + uri, "Name=" + uri, "Version=", "Vendor=", "Description=",
        "ProviderID=Module__The Audacity Team_LV2 Effects_", "Enabled=0", "Valid=0", "EffectType=Process",
        "EffectFamily=LV2", "EffectDefault=0", "EffectInteractive=0", "EffectRealtime=0", "EffectAutomatable=0", ""])


class ScriptPipe:
    """mod-script-pipe's two named pipes (one client at a time): one command at a time, each
    answered with lines that end in "BatchCommand finished: OK" (or "Failed!") and an empty line."""

    def __init__(self, before, audacity, timeout=60):
        """Connects to the pipes that the Audacity started after `before` (state()) created."""
        self.audacity = audacity
        to_path, from_path = self.paths()

        def fresh():
            if not audacity.running():
                raise AssertionError("Audacity stopped before it opened its command pipes:\n" + audacity.output())
            now = ScriptPipe.state()
            return all(p in now and now[p] != before.get(p) for p in (to_path, from_path))

        hostenv.wait_until(fresh, timeout, "Audacity's command pipes")
        self.made = ScriptPipe.state()
        deadline = time.monotonic() + timeout
        while True:
            try:  # fails with ENXIO until the module has opened its end
                self.to_fd = os.open(to_path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if error.errno != errno.ENXIO or time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        os.set_blocking(self.to_fd, True)
        self.from_fd = os.open(from_path, os.O_RDONLY | os.O_NONBLOCK)
        self.pending = b""

    @staticmethod
    def paths():
        return ["/tmp/audacity_script_pipe.%s.%d" % (way, os.getuid()) for way in ("to", "from")]

    @staticmethod
    def state():
        """Which pipes exist now (inode and change time): Audacity replaces them when it starts."""
        found = {}
        for path in ScriptPipe.paths():
            try:
                info = os.stat(path)
            except FileNotFoundError:
                continue
            found[path] = (info.st_ino, info.st_ctime_ns)
        return found

    def send(self, command, timeout=120):
        """Sends a command and returns Audacity's answer, the last line its verdict."""
        os.write(self.to_fd, (command + "\n").encode())
        deadline = time.monotonic() + timeout
        while True:
            mark = self.pending.find(b"BatchCommand finished:")
            end = self.pending.find(b"\n\n", mark) if mark >= 0 else -1
            if end >= 0:
                answer, self.pending = self.pending[:end], self.pending[end + 2:]
                return answer.decode(errors="replace").strip("\n")
            if time.monotonic() > deadline:
                raise AssertionError("Audacity did not answer %r within %g s (a modal box open?); so far %r"
                                     % (command, timeout, self.pending.decode(errors="replace")))
            if select.select([self.from_fd], [], [], 0.2)[0]:
                chunk = os.read(self.from_fd, 65536)
                if chunk:
                    self.pending += chunk
                    continue
                # the other end is closed, or not yet opened
                if not self.audacity.running():
                    raise AssertionError("Audacity stopped while running %r:\n%s" % (command, self.audacity.output()))
                time.sleep(0.05)

    def do(self, command, timeout=120):
        """Sends a command that must succeed; returns what it printed before the verdict."""
        answer = self.send(command, timeout)
        text, _, verdict = answer.rpartition("\n")
        if verdict != "BatchCommand finished: OK":
            raise AssertionError("%r: %s" % (command, answer))
        return text

    def json(self, command, timeout=120):
        return json.loads(self.do(command + " Format=JSON", timeout))

    def close(self):
        for fd in (self.to_fd, self.from_fd):
            os.close(fd)

    def remove(self):
        """Removes the pipes once their Audacity has gone (a killed Audacity leaves them
        behind), unless another Audacity has replaced them since."""
        for path, (inode, _) in self.made.items():
            if ScriptPipe.state().get(path, (None,))[0] == inode:  # (using them changes their times)
                os.unlink(path)


class Audacity:
    """Audacity in the workspace's private home: its settings, its registry, its starts."""

    def __init__(self, ws, lv2_path):
        self.ws = ws
        self.env = dict(ws.env, LV2_PATH=lv2_path)
        self.config_dir = os.path.join(ws.env["XDG_CONFIG_HOME"], "audacity")
        self.registry_path = os.path.join(self.config_dir, "pluginregistry.cfg")
        self.starts = 0
        self.process = None
        self.main_window = None
        os.makedirs(self.config_dir)

    def write_settings(self, script_module):
        """Audacity's settings: no welcome box, temporary files in a fresh folder of the
        workspace, WAV exported as 32-bit float, the script module on or off. The version
        keys keep Audacity from resetting what it takes for an older version's settings."""
        module_time = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.stat(SCRIPT_MODULE).st_mtime))
        with open(os.path.join(self.config_dir, "audacity.cfg"), "w") as f:
            f.write("\n".join([
                "PrefsVersion=1.1.1r1", "[Version]", "Major=3", "Minor=2", "Micro=4",
                "[GUI]", "ShowSplashScreen=0",
                "[Directories]", "TempDir=" + self.ws.path("audacity-temp-%d" % self.starts),
                # libsndfile's WAV (0x10000) with float samples (6)
                "[FileFormats/ExportFormat_SF1_Type]", "WAV_10000=6",
                "[Module]", "mod-script-pipe=%d" % (1 if script_module else 0),
                "[ModulePath]", "mod-script-pipe=" + SCRIPT_MODULE,
                "[ModuleDateTime]", "mod-script-pipe=" + module_time, ""]))

    def write_registry(self, disabled_uris):
        with open(self.registry_path, "w") as f:
            f.write("pluginregistryversion=1.2\n[pluginregistry]\n[pluginregistry/Effect]\n")
            f.write("".join(disabled_registry_entry(uri) for uri in disabled_uris))

    def saved_settings(self, group):
        """The control port values Audacity keeps for Vantrel under `group` ("FactoryDefaults",
        "CurrentSettings"), as it wrote them."""
        prefix = base64.b64encode(PLUGIN_ID.rsplit("_", 1)[0].encode()).decode()
        for name, keys in read_config(os.path.join(self.config_dir, "pluginsettings.cfg")).items():
            if name == "pluginsettings/base64:%s/private/%s" % (prefix, group):
                return keys.get("Parameters")
        return None

    def registry_entry(self, uri):
        """Audacity's registry entry for the LV2 plug-in `uri` (None while it has none)."""
        if not os.path.exists(self.registry_path):
            return None
        entries = [keys for group, keys in read_config(self.registry_path).items()
                   if group.startswith("pluginregistry/Effect/") and keys.get("Path") == uri]
        return entries[0] if entries else None

    def windows(self):
        """Audacity's visible windows, as (id, title)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.process.pid)],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               timeout=30).stdout.split()
        titles = []
        for window in found:
            title = subprocess.run(["xdotool", "getwindowname", window], env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, timeout=30)
            if title.returncode == 0:  # (a window can close in between)
                titles.append((window, title.stdout.strip()))
        return titles

    def menu_open(self):
        """Whether one of Audacity's menus is open (a pop-up menu window is shown)."""
        return any("_NET_WM_WINDOW_TYPE_POPUP_MENU" in subprocess.run(
            ["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, timeout=30).stdout for window, _ in self.windows())

    def start(self, script_module, timeout=300):
        """Starts Audacity and waits for its project window; returns the command pipe when
        the script module is on. Audacity's first start scans the plug-ins, which takes longer."""
        self.write_settings(script_module)
        before = ScriptPipe.state()
        folder = self.ws.path("audacity-cwd-%d" % self.starts)
        os.makedirs(folder)
        self.process = self.ws.start(["env", "-C", folder, "audacity"], "audacity-%d" % self.starts, env=self.env)
        self.starts += 1

        def project_window():
            if not self.process.running():
                raise AssertionError("Audacity stopped:\n" + self.process.output())
            return [window for window, title in self.windows() if title == "Audacity"]

        try:
            self.main_window = hostenv.wait_until(project_window, timeout, "Audacity's project window")[0]
        except TimeoutError as error:
            raise AssertionError("%s; its windows: %s; it wrote:\n%s"
                                 % (error, [title for _, title in self.windows()], self.process.output()[-3000:]))
        return ScriptPipe(before, self.process) if script_module else None

    def stop(self):
        self.process.stop()

    def capture(self, window, path):
        """A picture of one window; returns its width, height and number of colours."""
        xwd = subprocess.run(["xwd", "-silent", "-id", window], env=self.env, stdout=subprocess.PIPE, check=True,
                             timeout=30).stdout
        subprocess.run(["/usr/bin/convert", "xwd:-", path], input=xwd, check=True, timeout=30)
        return [int(n) for n in run(["/usr/bin/convert", path, "-format", "%w %h %k", "info:"]).split()]


def foreign_lv2_plugins(env):
    """Every LV2 plug-in in the folders Audacity searches besides LV2_PATH (lv2ls reads
    their descriptions only), except Vantrel itself."""
    folders = [folder.replace("$HOME", env["HOME"]) for folder in AUDACITY_LV2_FOLDERS]
    # (its warnings, about duplicates for instance, go to stderr)
    listed = subprocess.run(["lv2ls"], env=dict(env, LV2_PATH=":".join(folders)), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, check=True, timeout=60).stdout.split()
    return sorted(set(listed) - {LV2_URI})


class AudacityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.started = time.monotonic()
        hostenv.require("audacity", "lv2ls", "sox", "xdotool", "xwd", "/usr/bin/convert")
        if not os.path.exists(SCRIPT_MODULE):
            raise RuntimeError("%s is missing: install Debian package audacity" % SCRIPT_MODULE)
        cls.ws = hostenv.Workspace()
        try:
            prefix = cls.ws.install()
            cls.ws.start_display()
            cls.audacity = Audacity(cls.ws, os.path.join(prefix, "lib", "lv2"))
            cls.foreign = foreign_lv2_plugins(cls.ws.env)
            cls.audacity.write_registry(cls.foreign)

            # The first start scans Vantrel; its registry entry is written when the scan ends.
            cls.audacity.start(script_module=False)
            cls.scanned = hostenv.wait_until(lambda: cls.audacity.registry_entry(LV2_URI), 120,
                                             "Vantrel's entry in Audacity's plug-in registry")
            # (a plug-in that fails the scan is named in a box of its own)
            cls.scan_windows = [title for _, title in cls.audacity.windows()]
            cls.audacity.stop()
            cls.scan_output = cls.audacity.process.output()

            cls.pipe = cls.audacity.start(script_module=True, timeout=120)
            cls.clip = cls.ws.path("drums-and-bass.wav")
            run([hostenv.DEMO_CLIP, cls.clip])
        except BaseException:
            cls.ws.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.pipe.close()
        finally:
            cls.ws.close()
            cls.pipe.remove()
            print("\nAudacity test: %.1f s wall time" % (time.monotonic() - cls.started), flush=True)

    def import_clip(self, path):
        """An empty project, then `path` imported into it and selected; returns its tracks."""
        self.pipe.do("SelectAll:")
        self.pipe.do("RemoveTracks:")
        self.pipe.do('Import2: Filename="%s"' % path)
        self.pipe.do("SelectAll:")
        return self.pipe.json("GetInfo: Type=Tracks")

    def render(self, clip, *settings):
        path = self.ws.path(hostenv.unique_name("render") + ".wav")
        run([hostenv.RENDER, clip, path, "--block", str(AUDACITY_BLOCK), "--quiet"] + list(settings), timeout=120)
        return hostenv.read_audio(path)

    def test_the_scan_takes_vantrel_as_a_valid_effect(self):
        entry = dict(self.scanned)
        print("\nAudacity's registry entry:\n  " + "\n  ".join("%s=%s" % item for item in entry.items()))
        self.assertEqual({key: entry.get(key) for key in ("Name", "Vendor", "Enabled", "Valid", "EffectFamily",
                                                          "EffectType")},
                         {"Name": "Vantrel", "Vendor": "Orlind LLC", "Enabled": "1", "Valid": "1",
                          "EffectFamily": "LV2", "EffectType": "Process"},
                         "Audacity's windows: %s; it wrote:\n%s" % (self.scan_windows, self.scan_output[-3000:]))
        # The other LV2 plug-ins stayed as written: disabled, never loaded.
        for uri in self.foreign:
            self.assertEqual(self.audacity.registry_entry(uri)["Name"], uri)

        commands = {command["id"]: command for command in self.pipe.json("GetInfo: Type=Commands")}
        self.assertIn(COMMAND, commands)
        self.assertEqual(commands[COMMAND]["name"], "Vantrel")
        menus = self.pipe.json("GetInfo: Type=Menus")
        self.assertIn({"depth": 1, "flags": 0, "label": "Vantrel...", "accel": "", "id": PLUGIN_ID}, menus)

    def test_a_preset_applied_in_audacity_equals_vantrel_render(self):
        mono = self.ws.path("drums-and-bass-mono.wav")
        run(["sox", self.clip, mono, "remix", "1"])
        cases = [
            # clip, its channels, the preset as Audacity names it, the program vantrel-render plays
            (self.clip, 2, "Factory Preset:" + PRESETS[0], PRESETS[0]),
            (self.clip, 2, "Factory Preset:" + PRESETS[1], PRESETS[1]),
            # Audacity gives the one channel of a mono track to both inputs and keeps the
            # first output: what vantrel-render makes of a mono file.
            (mono, 1, "Factory Preset:" + PRESETS[0], PRESETS[0]),
            # Audacity's own defaults for the effect, which it keeps in its settings file by
            # the control ports' names: every port needs a name of its own.
            (self.clip, 2, "<Factory Defaults>", "Default"),
        ]
        for path, channels, use_preset, program in cases:
            with self.subTest(channels=channels, preset=use_preset):
                clip = hostenv.read_audio(path)
                tracks = self.import_clip(path)
                self.assertEqual([(t["kind"], t["channels"]) for t in tracks], [("wave", channels)], tracks)
                self.pipe.do('%s: Use_Preset="%s"' % (COMMAND, use_preset))
                exported = self.ws.path("audacity-%d-%s.wav" % (channels, re.sub(r"\W+", "-", use_preset).lower()))
                self.pipe.do('Export2: Filename="%s" NumChannels=%d' % (exported, channels))
                self.assertEqual(wav_format(exported), (3, channels, 48000, 32))  # float

                result = hostenv.read_audio(exported)
                reference = self.render(path, "--preset", program)
                self.assertEqual(result.shape, reference.shape)
                identical = int(np.count_nonzero(result == reference))
                print("\n%s clip, %s: %d samples compared, %d identical" % (
                    "stereo" if channels == 2 else "mono", use_preset, result.size, identical), flush=True)
                self.assertEqual(identical, result.size, "largest difference %g; Audacity's defaults for it: %s" % (
                    np.max(np.abs(result.astype(np.float64) - reference)), self.audacity.saved_settings("FactoryDefaults")))
                # The plug-in did its work: the result is not the clip (the Default program
                # too adds 5 dB of make-up gain).
                self.assertGreater(float(np.max(np.abs(result - clip))), 0.05)
                if program != "Default":  # and the preset reached it
                    self.assertGreater(float(np.max(np.abs(result - self.render(path, "--preset", "Default")))), 0.05)

    def test_the_effect_dialog_opens_from_the_effect_menu(self):
        self.import_clip(self.clip)
        # The Effect menu ends with the LV2 plug-ins, and Vantrel is the only one enabled.
        self.assertEqual(menu_items(self.pipe.json("GetInfo: Type=Menus"), "Effect")[-1].get("id"), PLUGIN_ID)

        env = self.audacity.env
        run(["xdotool", "windowfocus", "--sync", self.audacity.main_window], env=env)
        run(["xdotool", "key", "alt+c"], env=env)
        hostenv.wait_until(self.audacity.menu_open, 30, "the Effect menu to open")
        run(["xdotool", "key", "--delay", "200", "End", "Return"], env=env)
        dialog = hostenv.wait_until(lambda: [w for w, title in self.audacity.windows() if title == "Vantrel"], 60,
                                    "Vantrel's dialog")[0]

        shot = os.path.join(hostenv.BUILD_DIR, "tests", "hosts", "audacity-effect.png")  # kept for a look
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        # The dialog appears before everything in it has painted: capture it until it shows
        # more than a blank area, for at most 30 s.
        deadline = time.monotonic() + 30
        width, height, colours = self.audacity.capture(dialog, shot)
        while colours <= 100 and time.monotonic() < deadline:
            time.sleep(0.2)
            width, height, colours = self.audacity.capture(dialog, shot)
        print("\nVantrel's dialog: %d x %d, %d colours (%s)" % (width, height, colours, shot))
        self.assertGreater(colours, 100, shot)

        # Audacity answers scripts while the dialog is open; Escape closes it.
        self.assertIn(COMMAND, [c["id"] for c in self.pipe.json("GetInfo: Type=Commands")])
        run(["xdotool", "windowfocus", "--sync", dialog], env=env)
        run(["xdotool", "key", "Escape"], env=env)
        hostenv.wait_until(lambda: dialog not in [w for w, _ in self.audacity.windows()], 30, "the dialog to close")


if __name__ == "__main__":
    unittest.main()
