"""Vantrel in an Ardour 7.3 session, as an engineer uses it, once for the LV2 and once
for the VST3: a track playing the demonstration clip, Vantrel inserted, a factory
preset chosen from the host's list, three settings changed, a step of the input level
drawn on its automation lane; the session saved, closed, opened again in a new process
and exported to a 32-bit float WAV. The export must be what vantrel-render makes of the
clip with the same settings, sample for sample.

Run from ctest, which sets VANTREL_BUILD_DIR (see ardour_session.py for the set-up)."""

import glob
import json
import os
import shutil
import unittest

import numpy as np

import ardour_session as ard
import hostenv
from hostenv import run

PRESET = "Drums / Glue"
PROGRAM = 1  # its index among the programs
STEP = 72000  # the input level steps from +3 dB to +12 dB at 1.5 s, in the middle of the clip
INPUT_BEFORE, INPUT_AFTER = 3.0, 12.0
# What the session holds once saved: the preset with ratio, mix and clean changed, and
# the input level that its automation lane plays at the session's start.
SAVED = {"fetInput": 3.0, "fetOutput": 7.0, "attack": 2.0, "release": 6.0, "ratio": 4.0, "mix": 0.5,
         "clean": 1.0, "inputTrimDb": 0.0, "outputTrimDb": 0.0, "bypass": 0.0}

# Host order, plain range and the form vantrel-render reads a raw value in.
PARAMETERS = [("fetInput", -24, 36), ("fetOutput", -24, 24), ("attack", 1, 7), ("release", 1, 7), ("ratio", 0, 4),
              ("mix", 0, 1), ("clean", 0, 1), ("inputTrimDb", -24, 24), ("outputTrimDb", -24, 24), ("bypass", 0, 1)]
RATIOS = ["4", "8", "12", "20", "ALL"]


def render_text(pid, value):
    if pid == "ratio":
        return RATIOS[int(value)]
    if pid == "mix":
        return "%r%%" % (value * 100)
    if pid in ("clean", "bypass"):
        return "on" if value > 0.5 else "off"
    return repr(value)


def normalised(pid, value):
    low, high = next((low, high) for p, low, high in PARAMETERS if p == pid)
    return (value - low) / (high - low)


class ArdourTest(unittest.TestCase):
    """A private workspace with Ardour set up in it; a class prepares its sessions in prepare()."""

    @classmethod
    def setUpClass(cls):
        cls.ws = hostenv.Workspace()
        try:
            cls.ardour = ard.Ardour(cls.ws)
            cls.prepare()
        except BaseException:
            cls.ws.close()
            raise

    @classmethod
    def prepare(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        cls.ws.close()


class ArdourRoundTrip:
    """The scenario, shared by both formats; each class names its format and how the
    host applies a saved state and a step of automation."""

    FORMAT = None
    LABELS = None  # what Ardour lists, in order

    @classmethod
    def prepare(cls):
        cls.clip = hostenv.make_test_clip(cls.ws, seconds=2.0, lead_in=0.5, tail=0.5)
        cls.frames = len(hostenv.read_audio(cls.clip))
        cls.name = "vantrel-" + cls.FORMAT.lower()
        cls.session = cls.ardour.create_session(cls.ws.dir, cls.name, cls.clip)
        cls.inserted = cls.ardour.lua("insert_plugin.lua", cls.session, cls.name, cls.FORMAT, PRESET, STEP,
                                      *cls.automation_values(), *cls.settings(), done="SAVED")
        cls.ardour.lua("reopen.lua", cls.session, cls.name, "reopened", done="REOPENED")
        cls.exported = cls.ardour.export(cls.session, cls.name, 0, cls.frames)

    def processor(self, snapshot):
        return ard.plugin_processor(ard.session_root(self.session, snapshot))

    def reference(self, landing, settings_at):
        """vantrel-render on the clip: the saved settings from sample `settings_at` on
        (None: before the first block), and the step from sample `landing` on (None: no step)."""
        out = self.ws.path("reference-%s-%s.wav" % (landing, settings_at))
        args = [hostenv.RENDER, self.clip, out, "--block", str(ard.CYCLE), "--quiet"]
        for pid, _, _ in PARAMETERS:
            text = "%s=%s" % (pid, render_text(pid, SAVED[pid]))
            args += ["--set", text] if settings_at is None else ["--at", "%dsmp:%s" % (settings_at, text)]
        if landing is not None:
            args += ["--at", "%dsmp:fetInput=%r" % (landing, INPUT_AFTER)]
        run(args)
        return hostenv.read_audio(out)

    def test_the_host_shows_the_parameters_as_the_plugin_means_them(self):
        controls = ard.controls_offered(self.inserted)
        self.assertEqual([label for _, label, *_ in controls], self.LABELS)
        self.check_controls({name: tuple(offered) for name, *offered in controls})

    def test_the_reopened_session_holds_exactly_what_was_saved(self):
        saved, reopened = self.processor(self.name), self.processor("reopened")

        # The plug-in's own state: the program and all ten values, as saved.
        program, values = ard.parse_state(self.plugin_state(saved))
        self.assertEqual((program, values), (PROGRAM, SAVED))
        self.assertEqual(self.plugin_state(reopened), self.plugin_state(saved))

        # Ardour's side: the program it remembers, its controls and the automation lanes.
        node = saved.find(self.FORMAT.lower())
        self.assertEqual(node.get("last-preset-label"), PRESET)
        self.assertEqual(element_text(reopened.find(self.FORMAT.lower())), element_text(node))
        # (Ardour gives an LV2 property's control a new object ID each time it loads.)
        self.assertEqual([element_text(c, ignore=("id",)) for c in reopened.findall("Controllable")],
                         [element_text(c, ignore=("id",)) for c in saved.findall("Controllable")])
        lanes = ard.automation_lanes(saved)
        self.assertEqual(ard.automation_lanes(reopened), lanes)
        self.assertEqual(lanes[self.INPUT_LANE], ("Discrete", "Play", self.input_events()))

    def test_the_export_is_what_vantrel_render_makes_of_the_clip(self):
        landing = self.STEP_LANDS_AT
        settings_at = self.SETTINGS_ARRIVE_AT
        without_step = self.reference(None, settings_at)
        with_step = self.reference(landing, settings_at)

        self.assertEqual(self.exported.shape, with_step.shape)
        largest = float(np.max(np.abs(self.exported.astype(np.float64) - with_step)))
        self.assertEqual(ard.first_difference(self.exported, without_step), landing,
                         "identical up to the sample where the host delivers the step (largest difference %g; "
                         "export attempts: %d)" % (largest, sum("export" in os.path.basename(log) for log in self.ardour.logs)))
        identical = int(np.sum(np.all(self.exported == with_step, axis=1)))
        self.assertEqual(identical, len(with_step), "frames identical with the step at sample %d" % landing)
        self.assertGreater(float(np.max(np.abs(with_step - without_step))), 0.05, "the step changes the sound")
        print("\n%s export: %d frames x %d channels compared, %d identical; the step at sample %d landed at %d"
              % (self.FORMAT, len(with_step), with_step.shape[1], identical, STEP, landing))


def element_text(element, ignore=()):
    """An element's tag, attributes (but those in `ignore`) and text, recursively, for comparison."""
    return (element.tag, sorted((k, v) for k, v in element.attrib.items() if k not in ignore), (element.text or "").strip(),
            [element_text(child, ignore) for child in element])


class ArdourLv2SessionTest(ArdourRoundTrip, ArdourTest):
    FORMAT = "LV2"
    LABELS = ["INPUT", "OUTPUT", "ATTACK", "RELEASE", "RATIO", "MIX", "CLEAN", "INPUT", "OUTPUT"]
    INPUT_LANE = ard.LV2_PROPERTY + "fetInput"
    # Ardour splits its cycle at an automation point for LV2 plug-ins, and JUCE applies
    # a patch:Set at the start of the block it arrives in: the step lands on its sample.
    STEP_LANDS_AT = STEP
    # Ardour runs an LV2 plug-in for 1024 frames of silence when it creates it (to read
    # its latency port: LV2Plugin::latency_compute_run) and restores the state after
    # that, so the saved settings reach a running plug-in: its gains glide in over the
    # engine's 20 ms instead of starting there, and settle a few rounding steps apart.
    SETTINGS_ARRIVE_AT = ard.CYCLE

    @classmethod
    def automation_values(cls):
        return [INPUT_BEFORE, INPUT_AFTER]

    @classmethod
    def settings(cls):
        return ["ratio=4", "mix=0.5", "clean=1"]

    def input_events(self):
        # Ardour keeps the lane in musical time: 1.5 s at 120 bpm is beat 3 (1920 ticks a beat).
        return ["b0", "%.17g" % INPUT_BEFORE, "b5760", "%.17g" % INPUT_AFTER]

    def plugin_state(self, processor):
        blob, _ = ard.lv2_state(self.session, processor)
        return blob

    def check_controls(self, controls):
        # A switch with a stepped lane; whole steps for the ratio (Ardour 7.3 offers no
        # menu for a patch property, and starts every other lane linear).
        self.assertEqual(controls[ard.LV2_PROPERTY + "clean"][1:], (True, False, "stepped"))
        self.assertEqual(controls[ard.LV2_PROPERTY + "ratio"][1:3], (False, True))
        self.assertEqual(controls[ard.LV2_PROPERTY + "mix"][1:], (False, False, "linear"))

    def test_the_plugin_sends_only_properties_it_declares(self):
        self.assertNotIn("patch:Set for unknown property", self.ardour.all_output())
        self.assertNotIn("patch:Set for unsupported property", self.ardour.all_output())

    def test_the_state_folder_is_reused_when_nothing_changed(self):
        # Ardour writes a new state folder only when the plug-in's state differs.
        _, saved_dir = ard.lv2_state(self.session, self.processor(self.name))
        _, reopened_dir = ard.lv2_state(self.session, self.processor("reopened"))
        self.assertEqual(reopened_dir, saved_dir)


class ArdourVst3SessionTest(ArdourRoundTrip, ArdourTest):
    FORMAT = "VST3"
    LABELS = ["INPUT", "OUTPUT", "ATTACK", "RELEASE", "RATIO", "MIX", "CLEAN", "INPUT", "OUTPUT", "BYPASS"]
    INPUT_LANE = "parameter-0"
    # Ardour never splits its cycle for VST3 plug-ins but passes the points with their
    # offsets; JUCE 7.0.5's wrapper applies the last value of a block from the block's
    # start, so the step lands on the first sample of the cycle that holds it.
    STEP_LANDS_AT = STEP - STEP % ard.CYCLE
    # A VST3 plug-in gets its state before it first processes: the settings start there.
    SETTINGS_ARRIVE_AT = None

    @classmethod
    def automation_values(cls):
        return [normalised("fetInput", INPUT_BEFORE), normalised("fetInput", INPUT_AFTER)]

    @classmethod
    def settings(cls):
        # Ardour holds JUCE's VST3 parameters normalised, by index.
        return ["4=1", "5=0.5", "6=1"]

    def input_events(self):
        return ["b0", "%.17g" % normalised("fetInput", INPUT_BEFORE), "b5760", "%.17g" % normalised("fetInput", INPUT_AFTER)]

    def plugin_state(self, processor):
        return ard.vst3_state(processor)

    def check_controls(self, controls):
        self.assertEqual(controls["CLEAN"][1:], (True, False, "stepped"))
        self.assertEqual(controls["BYPASS"][1:], (True, False, "stepped"))

    def test_ardour_holds_the_values_the_plugin_holds(self):
        ports = [float(port.get("value")) for port in self.processor("reopened").find("vst3").findall("Port")]
        expected = [normalised(pid, SAVED[pid]) for pid, _, _ in PARAMETERS]
        np.testing.assert_allclose(ports, expected, atol=1.0e-6)


class ArdourSavedSessionsTest(ArdourTest):
    """Sessions saved with earlier versions (tests/fixtures/VERSION/ardour-lv2 and
    ardour-vst3) open with the plug-in holding that version's values and program, and
    with Ardour's automation lanes as they were saved."""

    def test_every_saved_session_opens_as_it_was_saved(self):
        fixtures = os.path.join(hostenv.SOURCE_DIR, "tests", "fixtures")
        sessions = sorted(glob.glob(os.path.join(fixtures, "*", "ardour-*")))
        self.assertTrue(sessions, "no saved sessions in " + fixtures)
        for fixture in sessions:
            version, kind = os.path.basename(os.path.dirname(fixture)), os.path.basename(fixture)
            with self.subTest(version=version, session=kind):
                with open(os.path.join(os.path.dirname(fixture), "expected.json")) as f:
                    expected = json.load(f)
                name = "vantrel-" + kind.split("-")[1]
                session = self.ws.path(version, kind)
                shutil.copytree(fixture, session)
                self.ardour.lua("reopen.lua", session, name, "reopened", done="REOPENED")

                saved, reopened = (ard.plugin_processor(ard.session_root(session, s)) for s in (name, "reopened"))
                state = ard.lv2_state(session, reopened)[0] if kind == "ardour-lv2" else ard.vst3_state(reopened)
                program, values = ard.parse_state(state)
                self.assertEqual(program, expected["program"])
                # The plug-in writes each value in the fewest digits of its float ("7.499998"),
                # older versions in full ("7.499998092651367"): the same float either way.
                self.assertEqual({pid: np.float32(v) for pid, v in values.items()},
                                 {pid: np.float32(v) for pid, v in expected["values"].items()})
                self.assertEqual(ard.automation_lanes(reopened), ard.automation_lanes(saved))


if __name__ == "__main__":
    unittest.main()
