"""Vantrel in an Ardour 7.3 session, as an engineer uses it, once for the LV2 and once
for the VST3: a track playing the demonstration clip, Vantrel inserted, a factory
preset chosen from the host's list, three settings changed, a step of the input level
drawn on its automation lane; the session saved, closed, opened again in a new process
and exported to a 32-bit float WAV. The export must be what vantrel-render makes of the
clip with the same settings, sample for sample. The LV2's gain-reduction output is also
read while the session plays, and Ardour's bypass button tried on it.

Run from ctest, which sets VANTREL_BUILD_DIR (see ardour_session.py for the set-up)."""

import glob
import json
import os
import re
import shutil
import unittest

import numpy as np

import ardour_session as ard
import hostenv
from hostenv import run

PRESET = "Drums / Glue"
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
# The LV2's control ports by symbol: one per parameter (the bypass is the enabled
# port, 1 while processing), and the gain-reduction output.
PORTS = {"fetInput": 4, "fetOutput": 5, "attack": 6, "release": 7, "ratio": 8, "mix": 9, "clean": 10,
         "inputTrimDb": 11, "outputTrimDb": 12, "enabled": 13, "gainReduction": 14}
LEAD_IN = 0.5  # seconds of silence before the clip
LEAD_IN_FRAMES = int(LEAD_IN * ard.RATE)
# Words in Ardour's messages about a plug-in (a port, value or lane it cannot use).
ABOUT_THE_PLUGIN = ("LV2", "VST3", "Vantrel", "plugin", "parameter")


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
    LABELS = None  # what Ardour lists, in order: (parameter number, label)

    @classmethod
    def prepare(cls):
        cls.clip = hostenv.make_test_clip(cls.ws, seconds=2.0, lead_in=LEAD_IN, tail=0.5)
        cls.frames = len(hostenv.read_audio(cls.clip))
        cls.name = "vantrel-" + cls.FORMAT.lower()
        cls.session = cls.ardour.create_session(cls.ws.dir, cls.name, cls.clip)
        cls.inserted = cls.ardour.lua("insert_plugin.lua", cls.session, cls.name, cls.FORMAT, PRESET, STEP,
                                      *cls.automation_values(), *cls.settings(), done="SAVED")
        cls.ardour.lua("reopen.lua", cls.session, cls.name, "reopened", done="REOPENED")
        cls.exported = cls.ardour.export(cls.session, cls.name, 0, cls.frames)

    def processor(self, snapshot):
        return ard.plugin_processor(ard.session_root(self.session, snapshot))

    def reference(self, landing, settings_at, summary=False):
        """vantrel-render on the clip: the saved settings from sample `settings_at` on
        (None: before the first block), and the step from sample `landing` on (None: no step).
        With `summary`, also what it reports of the render."""
        out = self.ws.path("reference-%s-%s.wav" % (landing, settings_at))
        args = [hostenv.RENDER, self.clip, out, "--block", str(ard.CYCLE)] + ([] if summary else ["--quiet"])
        for pid, _, _ in PARAMETERS:
            text = "%s=%s" % (pid, render_text(pid, SAVED[pid]))
            args += ["--set", text] if settings_at is None else ["--at", "%dsmp:%s" % (settings_at, text)]
        if landing is not None:
            args += ["--at", "%dsmp:fetInput=%r" % (landing, INPUT_AFTER)]
        report = run(args)
        return (hostenv.read_audio(out), report) if summary else hostenv.read_audio(out)

    def test_the_host_shows_the_parameters_as_the_plugin_means_them(self):
        controls = ard.controls_offered(self.inserted)
        self.assertEqual([(parameter, label) for parameter, _, label, *_ in controls], self.LABELS)
        self.check_controls({parameter: tuple(offered) for parameter, _, _, *offered in controls})

    def test_the_reopened_session_holds_exactly_what_was_saved(self):
        saved, reopened = self.processor(self.name), self.processor("reopened")

        # The plug-in's own state: the program and all ten values, as saved.
        program, values = ard.parse_state(self.plugin_state(saved))
        self.assertEqual((program, values), (self.PROGRAM, SAVED))
        self.assertEqual(self.plugin_state(reopened), self.plugin_state(saved))

        # Ardour's side: the program it remembers, its controls and the automation lanes.
        node = saved.find(self.FORMAT.lower())
        self.assertEqual(node.get("last-preset-label"), PRESET)
        self.assertEqual(element_text(reopened.find(self.FORMAT.lower())), element_text(node))
        self.assertEqual([element_text(c) for c in reopened.findall("Controllable")],
                         [element_text(c) for c in saved.findall("Controllable")])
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


    def test_ardour_finds_nothing_wrong_with_the_plugin(self):
        # Ardour names the plug-in, a port or a parameter only when something does not
        # fit: a port it cannot find, a value or a lane it ignores.
        self.assertEqual(ard.host_messages(self.ardour.all_output(), ABOUT_THE_PLUGIN), [])


def element_text(element):
    """An element's tag, attributes and text, recursively, for comparison."""
    return (element.tag, sorted(element.attrib.items()), (element.text or "").strip(),
            [element_text(child) for child in element])


class ArdourLv2SessionTest(ArdourRoundTrip, ArdourTest):
    FORMAT = "LV2"
    # Ardour lists the nine parameter ports by port index; the enabled port is its own
    # bypass button, not a control of its own (the port is marked not for a generic GUI).
    LABELS = [(PORTS[pid], label) for pid, label in
              [("fetInput", "INPUT"), ("fetOutput", "OUTPUT"), ("attack", "ATTACK"), ("release", "RELEASE"),
               ("ratio", "RATIO"), ("mix", "MIX"), ("clean", "CLEAN"), ("inputTrimDb", "INPUT TRIM"),
               ("outputTrimDb", "OUTPUT TRIM")]]
    INPUT_LANE = "parameter-%d" % PORTS["fetInput"]
    # An LV2 preset sets the ports alone: the plug-in's own program stays the one it
    # started with (Default), whichever preset Ardour loaded.
    PROGRAM = 0
    # Ardour splits its cycle at an automation point for LV2 plug-ins and writes the
    # port before each part: the step lands on its sample.
    STEP_LANDS_AT = STEP
    # Ardour runs an LV2 plug-in before restoring its state only to read a latency
    # output (LV2Plugin::latency_compute_run), which this one has not: the saved
    # settings hold from the first sample, as for the VST3.
    SETTINGS_ARRIVE_AT = None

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
        # A switch with a stepped lane, a menu for the ratio; Ardour 7.3 starts every
        # other lane linear. (The enabled port is Ardour's bypass button: no control.)
        self.assertEqual(controls[PORTS["clean"]], (True, False, False, "stepped"))
        self.assertEqual(controls[PORTS["ratio"]], (False, True, True, "linear"))
        self.assertEqual(controls[PORTS["mix"]], (False, False, False, "linear"))
        self.assertNotIn(PORTS["enabled"], controls)

    def test_the_gain_reduction_output_reads_what_the_compressor_does(self):
        self.assertEqual(ard.outputs_offered(self.inserted), [(PORTS["gainReduction"], "Gain Reduction")])
        readings = ard.output_readings(self.inserted, PORTS["gainReduction"])
        self.assertTrue(readings, "no readings of the gain-reduction output")
        # The session played from its start: silence, then the clip from LEAD_IN on.
        # A reading may measure the cycle that starts at the position read with it (the
        # position moves on once the cycle is done): readings near the start are left out.
        silent = [value for position, value in readings if position + 2 * ard.CYCLE <= LEAD_IN_FRAMES]
        playing = [value for position, value in readings if LEAD_IN_FRAMES + 2 * ard.CYCLE <= position <= self.frames]
        self.assertTrue(silent and playing, readings)
        self.assertEqual(max(silent), 0.0, "gain reduction read while the input was silent")
        # vantrel-render's largest and average reduction of the same render (one
        # decimal): the block peaks the meter shows lie between.
        _, report = self.reference(STEP, self.SETTINGS_ARRIVE_AT, summary=True)
        match = re.search(r"gain reduction\s+max ([\d.]+) dB, average ([\d.]+) dB", report)
        self.assertIsNotNone(match, report)
        largest, average = float(match.group(1)), float(match.group(2))
        self.assertGreater(max(playing), average, readings)
        self.assertTrue(all(0.0 <= value <= largest + 0.05 for _, value in readings), readings)
        print("\ngain reduction read %d times while the clip played: largest %.2f dB (vantrel-render: max %.1f dB, "
              "average %.1f dB)" % (len(playing), max(playing), largest, average))

    def test_ardour_bypasses_through_the_enabled_port(self):
        # Ardour's own bypass button sets the enabled port and leaves the plug-in
        # running (its 30 ms crossfade), rather than taking it out of the signal.
        enabled, active, bypassed = ard.bypass_report(self.inserted, "BYPASSED")
        self.assertEqual((enabled, active, bypassed[PORTS["enabled"]]), (False, True, 0.0))
        enabled, active, resumed = ard.bypass_report(self.inserted, "RESUMED")
        self.assertEqual((enabled, active, resumed[PORTS["enabled"]]), (True, True, 1.0))

    def test_the_session_file_holds_the_port_values_the_plugin_holds(self):
        saved = self.processor(self.name)
        expected = {pid: SAVED[pid] for pid, _, _ in PARAMETERS if pid != "bypass"}
        expected["enabled"] = 1.0 - SAVED["bypass"]
        self.assertEqual(ard.lv2_port_values(saved), expected)
        # The plug-in's state says so too, so that a restore lets the ports count.
        text, _ = ard.lv2_state_file(self.session, saved)
        self.assertRegex(text, r"PortsHoldValues> true")

    def test_the_state_folder_is_reused_when_nothing_changed(self):
        # Ardour writes a new state folder only when the plug-in's state differs.
        _, saved_dir = ard.lv2_state(self.session, self.processor(self.name))
        _, reopened_dir = ard.lv2_state(self.session, self.processor("reopened"))
        self.assertEqual(reopened_dir, saved_dir)


class ArdourVst3SessionTest(ArdourRoundTrip, ArdourTest):
    FORMAT = "VST3"
    LABELS = list(enumerate(["INPUT", "OUTPUT", "ATTACK", "RELEASE", "RATIO", "MIX", "CLEAN", "INPUT", "OUTPUT", "BYPASS"]))
    INPUT_LANE = "parameter-0"
    PROGRAM = 1  # the preset's index among the programs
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
        self.assertEqual(controls[6], (True, False, False, "stepped"))  # CLEAN
        self.assertEqual(controls[9], (True, False, False, "stepped"))  # BYPASS

    def test_ardour_holds_the_values_the_plugin_holds(self):
        ports = [float(port.get("value")) for port in self.processor("reopened").find("vst3").findall("Port")]
        expected = [normalised(pid, SAVED[pid]) for pid, _, _ in PARAMETERS]
        np.testing.assert_allclose(ports, expected, atol=1.0e-6)


class ArdourSavedSessionsTest(ArdourTest):
    """Sessions saved with earlier versions (tests/fixtures/VERSION/ardour-lv2 and
    ardour-vst3) open with the plug-in holding that version's values and program, and
    still do once today's version has saved them again.

    Ardour keeps every automation lane it can attach to a parameter as it was saved.
    Up to 0.9.1 the LV2's parameters were LV2 properties, whose lanes Ardour saved as
    `property-URI:ID`; they are control ports now, and Ardour 7.3 finds no property
    for such a lane: it drops the lane with its events, warning once per lane, and
    the parameter keeps the value the plug-in's state holds."""

    IGNORED_LANE = "Ignored automation data for non-automatable parameter"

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
                opened = self.ardour.lua("reopen.lua", session, name, "reopened", done="REOPENED")
                opened_again = self.ardour.lua("reopen.lua", session, "reopened", "reopened-again", done="REOPENED")

                saved, reopened, again = (ard.plugin_processor(ard.session_root(session, s))
                                          for s in (name, "reopened", "reopened-again"))
                for snapshot, processor in (("reopened", reopened), ("reopened-again", again)):
                    state = ard.lv2_state(session, processor)[0] if kind == "ardour-lv2" else ard.vst3_state(processor)
                    program, values = ard.parse_state(state)
                    self.assertEqual(program, expected["program"], snapshot)
                    # The plug-in writes each value in the fewest digits of its float ("7.499998"),
                    # older versions in full ("7.499998092651367"): the same float either way.
                    self.assertEqual({pid: np.float32(v) for pid, v in values.items()},
                                     {pid: np.float32(v) for pid, v in expected["values"].items()}, snapshot)

                lanes = ard.automation_lanes(reopened)
                on_properties = [lane for lane in ard.automation_lanes(saved) if lane.startswith(ard.LV2_PROPERTY)]
                kept = {lane: found for lane, found in ard.automation_lanes(saved).items() if lane not in on_properties}
                self.assertEqual(opened.count(self.IGNORED_LANE), len(on_properties), opened)
                # The LV2 of 0.9.1 also had a free-wheeling input, which Ardour's session
                # gives a value: Ardour finds no such port now and ignores it. Nothing else
                # is amiss, and once saved again, nothing at all.
                self.assertEqual([line for line in ard.host_messages(opened, ABOUT_THE_PLUGIN)
                                  if self.IGNORED_LANE not in line and "freeWheeling" not in line], [])
                self.assertEqual(ard.host_messages(opened_again, ABOUT_THE_PLUGIN), [])
                # (0.9.1's LV2 numbered its ports otherwise: the empty lanes saved for its
                # free-wheeling and enabled inputs, ports 7 and 8, now sit on RELEASE and RATIO.)
                self.assertEqual({lane: found for lane, found in lanes.items() if lane in kept}, kept)
                # Lanes Ardour made for parameters that had none, the input level's among
                # them: empty and not playing, so no property lane's events moved there.
                made = {lane: found[1:] for lane, found in lanes.items() if lane not in kept}
                self.assertEqual(made, {lane: ("Off", []) for lane in made})
                self.assertEqual(ard.automation_lanes(again), lanes)


if __name__ == "__main__":
    unittest.main()
