"""The built plug-in as hosts that we did not write see it: a private install, the LV2
tools (lv2ls, lv2info, lv2_validate), jalv on a dummy JACK server, Ardour's VST3 scanner
and the Standalone app under Xvfb. (The VST3 as JUCE's own VST3 host sees it is
hosts_juce_tests.)

Run from ctest, which sets VANTREL_BUILD_DIR; every class starts its own services."""

import filecmp
import glob
import itertools
import os
import re
import stat
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

import numpy as np

import hostenv
from hostenv import LV2_URI, VERSION, run

LV2 = "http://lv2plug.in/ns/lv2core#"
PATCH = "http://lv2plug.in/ns/ext/patch#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
UNITS = "http://lv2plug.in/ns/extensions/units#"

# What hosts see of the parameters: ID (also the LV2 symbol), name, minimum, maximum,
# default, unit. Saved sessions refer to these; "bypass" is the host's own bypass control.
PARAMETERS = [
    ("fetInput", "INPUT", -24, 36, 0, "dB"),
    ("fetOutput", "OUTPUT", -24, 24, 5, "dB"),
    ("attack", "ATTACK", 1, 7, 3, ""),
    ("release", "RELEASE", 1, 7, 5, ""),
    ("ratio", "RATIO", 0, 4, 0, ""),
    ("mix", "MIX", 0, 1, 1, "%"),
    ("clean", "CLEAN", 0, 1, 0, ""),
    ("inputTrimDb", "INPUT", -24, 24, 0, "dB"),
    ("outputTrimDb", "OUTPUT", -24, 24, 0, "dB"),
]

PROGRAMS = ["Default", "Drums / Glue", "Drums / Punch", "Drums / Vantrel", "Drums / Smash Parallel",
            "Drums / Crushed", "Bass / Steady", "Bass / Growl", "Bass / Thick Parallel", "Vocal / Up Front",
            "Vocal / Aggressive", "Vocal / Parallel Grit", "Vocal / Clean Leveler"]


def parse_ntriples(text):
    """(subject, predicate, object) tuples from sordi's N-Triples; literals keep their lexical form."""
    triple = re.compile(r'^(<[^>]*>|_:\S+) <([^>]*)> (<[^>]*>|_:\S+|"(?:[^"\\]|\\.)*"(?:\^\^<[^>]*>|@\S+)?) \.$')
    result = []
    for line in text.splitlines():
        match = triple.match(line)
        if not match:
            continue
        subject, predicate, obj = match.groups()
        subject = subject.strip("<>")
        if obj.startswith("<"):
            obj = obj.strip("<>")
        elif obj.startswith('"'):
            obj = obj[1:obj.rindex('"')]
        result.append((subject, predicate, obj))
    return result


class Graph:
    def __init__(self, *paths):
        self.triples = []
        for path in paths:
            self.triples += parse_ntriples(run(["sordi", path]))

    def objects(self, subject, predicate):
        return [o for s, p, o in self.triples if s == subject and p == predicate]

    def one(self, subject, predicate):
        values = self.objects(subject, predicate)
        if len(values) != 1:
            raise AssertionError("%s %s: expected one value, found %s" % (subject, predicate, values))
        return values[0]

    def subjects(self, predicate, obj):
        return [s for s, p, o in self.triples if p == predicate and o == obj]


def bundle_file(prefix, name):
    return os.path.join(prefix, "lib", "lv2", "Vantrel.lv2", name)


def preset_uri(prefix, program_name):
    manifest = Graph(bundle_file(prefix, "manifest.ttl"))
    uris = manifest.subjects(RDFS + "label", program_name)
    if len(uris) != 1:
        raise AssertionError("expected one preset labelled %r, found %s" % (program_name, uris))
    return uris[0]


class WorkspaceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ws = hostenv.Workspace()

    @classmethod
    def tearDownClass(cls):
        cls.ws.close()


class JackRecordingTest(WorkspaceTest):
    """Tests that play a clip through a host on a dummy JACK server and compare what it gives."""

    ATTEMPTS = 5

    def assert_sounds_like(self, reference, record, tolerance=1.0e-6, others=None):
        """record(attempt) plays the clip through a host and returns the recording, which must
        equal reference within tolerance. On a busy machine a JACK client now and then misses
        a cycle (jackd's xrun messages come and go without it, so they tell nothing), and the
        recording then loses or delays a period of audio: a recording that proves such a
        dropout (hostenv.compare_recording) is repeated, up to ATTEMPTS in all. Any other
        mismatch, or a host that stopped or delivered nothing, fails at once. Every attempt
        is printed; one that does not match also with what the programs it ran wrote, and
        with how far its recording is from others (label -> render), to show what the host
        did deliver."""
        attempts = []
        for attempt in range(self.ATTEMPTS):
            logged = {id(service): len(service.output()) for service in self.ws.services}
            try:
                recording = record(attempt)
                result = hostenv.compare_recording(reference, recording, tolerance)
            except AssertionError as error:  # the host stopped, nothing recorded, or not all of it
                recording, result = None, hostenv.Comparison("mismatch", str(error))

            report = "attempt %d of %d: %s: %s" % (attempt + 1, self.ATTEMPTS, result.verdict, result.text)
            if result.verdict != "match":
                distances = []
                for label, other in (others or {}).items():
                    if recording is None:
                        break
                    try:
                        distances.append("%s %g" % (label, hostenv.aligned_difference(other, recording)[1]))
                    except AssertionError:
                        pass
                if distances:
                    report += "\n  largest difference from " + ", ".join(distances)
                for service in self.ws.services:
                    written = service.output()[logged.get(id(service), 0):]
                    if written.strip():
                        lines = written.rstrip().splitlines()
                        report += "\n  %s wrote (%s):\n    %s" % (
                            os.path.basename(service.log_path),
                            "last 40 of %d lines" % len(lines) if len(lines) > 40 else "%d lines" % len(lines),
                            "\n    ".join(lines[-40:]))
            print(report, flush=True)
            attempts.append(report)
            if result.verdict != "dropout":
                break
        if result.verdict != "match":
            self.fail("%s after %d attempt(s), within %g:\n%s"
                      % ("no recording without a dropout" if result.verdict == "dropout" else "the recording differs",
                         len(attempts), tolerance, "\n".join(attempts)))


class RecordingComparisonTest(unittest.TestCase):
    """What JackRecordingTest takes for a dropout, and so repeats, and what it fails at once."""

    PERIOD = hostenv.JACK_PERIOD
    AT = 20000  # where the recordings below go wrong

    @classmethod
    def setUpClass(cls):
        # Half a second of noise between silences, as a host would play it: a shift of the
        # sound matches itself nowhere, while the silence after it matches at any shift.
        noise = np.random.default_rng(7).uniform(-0.5, 0.5, (24000, 2)).astype(np.float32)
        silence = np.zeros((4800, 2), dtype=np.float32)
        cls.reference = np.concatenate([silence, noise, silence])

    @staticmethod
    def recorded(frames, length=None):
        """frames as a recorder gives them: started late, and running on after the end (or cut
        to `length` frames after its start)."""
        frames = np.concatenate([frames, np.zeros((24000, 2), dtype=np.float32)])[:length]
        return np.concatenate([np.zeros((3000, 2), dtype=np.float32), frames])

    def test_only_a_whole_period_lost_or_delayed_counts_as_a_dropout(self):
        ref, at, period, rec = self.reference, self.AT, self.PERIOD, self.recorded
        end = 4800 + 24000 - 800  # 800 frames before the end of the sound
        gap = np.zeros((period, 2), dtype=np.float32)
        cut = len(ref)  # a recording that stops where the reference does
        cases = [
            # what happened, the recording, verdict, shift in periods (a dropout), first wrong frame
            ("nothing", rec(ref), "match", None, None),
            ("nothing, and it stops where the reference does", rec(ref, cut), "match", None, None),
            ("a period lost", rec(np.concatenate([ref[:at], ref[at + period:]])), "dropout", -1, at),
            ("a period of silence put in", rec(np.concatenate([ref[:at], gap, ref[at:]])), "dropout", +1, at),
            ("two periods lost", rec(np.concatenate([ref[:at], ref[at + 2 * period:]])), "dropout", -2, at),
            ("half a period lost", rec(np.concatenate([ref[:at], ref[at + period // 2:]])), "mismatch", None, at),
            ("a small error from then on", rec(np.concatenate([ref[:at], ref[at:] + 1.0e-5])), "mismatch", None, at),
            ("a period lost, then wrong", rec(np.concatenate([ref[:at], ref[at + period:] * 0.9])), "mismatch", None, at),
            ("a click, then right again", rec(np.concatenate([ref[:at], ref[at:at + 100] + 0.1, ref[at + 100:]])),
             "mismatch", None, at),
            ("silence from then on", rec(np.concatenate([ref[:at], np.zeros_like(ref[at:])])), "mismatch", None, at),
            # too little sound after it to tell a shift from a fault
            ("a period repeated near the end", rec(np.concatenate([ref[:end], ref[end - period:]])), "mismatch", None, end),
            # five periods late, and the recording stops before the last of the sound came
            ("five periods of silence put in, then cut", rec(np.concatenate([ref[:at]] + [gap] * 5 + [ref[at:]]), cut),
             "mismatch", None, at),
        ]
        for label, recording, verdict, periods, first in cases:
            with self.subTest(label):
                result = hostenv.compare_recording(ref, recording, 1.0e-6)
                self.assertEqual(result.verdict, verdict, result.text)
                if periods is not None:
                    self.assertIn("%+d JACK period(s)" % periods, result.text)
                if first is not None:
                    self.assertIn("first beyond 1e-06 at frame %d of the reference" % first, result.text)


class InstallTest(WorkspaceTest):
    ARTEFACTS = os.path.join(hostenv.BUILD_DIR, "plugin", "Vantrel_artefacts", hostenv.CONFIG)

    def install(self, mode, prefix=None, env=None):
        args = ["bash", hostenv.INSTALL_SCRIPT] + (["--build-dir", hostenv.BUILD_DIR] if mode == "install" else
                                                   ["--uninstall"]) + (["--prefix", prefix] if prefix else [])
        return subprocess.run(args, env=env or self.ws.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=120)

    def assert_installed(self, vst3, lv2, bin_dir, doc_dir):
        for name in ("LICENSE", os.path.join("docs", "manual.md")):
            self.assertTrue(filecmp.cmp(os.path.join(doc_dir, name), os.path.join(hostenv.SOURCE_DIR, name),
                                        shallow=False), name)
        built_bundle = os.path.join(self.ARTEFACTS, "VST3", "Vantrel.vst3")
        module = os.path.relpath(hostenv.vst3_module(built_bundle), built_bundle)  # Contents/<architecture>-linux/...
        pairs = [
            (os.path.join(vst3, "Vantrel.vst3", module), os.path.join(built_bundle, module)),
            (os.path.join(bin_dir, "vantrel"), os.path.join(self.ARTEFACTS, "Standalone", "Vantrel")),
            (os.path.join(bin_dir, "vantrel-render"), hostenv.RENDER),
        ] + [(os.path.join(lv2, "Vantrel.lv2", name), os.path.join(self.ARTEFACTS, "LV2", "Vantrel.lv2", name))
             for name in ("libVantrel.so", "manifest.ttl", "vantrel.ttl", "presets.ttl", "ui.ttl")]
        for installed, built in pairs:
            self.assertTrue(filecmp.cmp(installed, built, shallow=False), installed)
        for program in ("vantrel", "vantrel-render"):
            self.assertTrue(os.stat(os.path.join(bin_dir, program)).st_mode & stat.S_IXUSR, program)

    def test_prefix_install_then_uninstall_leaves_the_prefix_as_it_was(self):
        prefix = self.ws.path("usr")
        # Things of other packages that must survive, and a folder that existed before.
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "lib", "vst3"))
        os.makedirs(os.path.join(prefix, "lib", "lv2", "Other.lv2"))
        for name, text in (("bin/other-tool", "not ours\n"),
                           ("lib/lv2/Other.lv2/manifest.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n")):
            with open(os.path.join(prefix, name), "w") as f:
                f.write(text)
        before = hostenv.tree(prefix)

        for _ in range(2):  # installing twice is the same as once
            result = self.install("install", prefix)
            self.assertEqual(result.returncode, 0, result.stdout)
        self.assert_installed(os.path.join(prefix, "lib", "vst3"), os.path.join(prefix, "lib", "lv2"),
                              os.path.join(prefix, "bin"), os.path.join(prefix, "share", "doc", "vantrel"))
        self.assertEqual(run(["lv2ls"], env=dict(self.ws.env, LV2_PATH=os.path.join(prefix, "lib", "lv2"))).split(),
                         [LV2_URI])
        self.assertIn("Usage: vantrel-render", run([os.path.join(prefix, "bin", "vantrel-render"), "--help"]))

        result = self.install("uninstall", prefix)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(hostenv.tree(prefix), before)

    def test_user_install_then_uninstall_leaves_home_as_it_was(self):
        home = self.ws.path("user-home")
        os.makedirs(os.path.join(home, ".local", "bin"))
        # The Standalone app's own settings: uninstalling keeps them and says how to remove them.
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "Vantrel.settings"), "w") as f:
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n")
        env = dict(self.ws.env, HOME=home)
        before = hostenv.tree(home)

        result = self.install("install", env=env)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assert_installed(os.path.join(home, ".vst3"), os.path.join(home, ".lv2"), os.path.join(home, ".local", "bin"),
                              os.path.join(home, ".local", "share", "doc", "vantrel"))

        result = self.install("uninstall", env=env)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(hostenv.tree(home), before)
        self.assertIn("rm '%s'" % os.path.join(home, ".config", "Vantrel.settings"), result.stdout)

    def test_prefix_from_the_environment_installs_like_one_on_the_command_line(self):
        # make -n prints the commands of make install without running them.
        def dry_run(args, env_prefix=None):
            env = dict(self.ws.env)
            env.pop("PREFIX", None)
            if env_prefix is not None:
                env["PREFIX"] = env_prefix
            return run(["make", "--no-print-directory", "-n", "-C", hostenv.SOURCE_DIR, "BUILD_DIR=" + hostenv.BUILD_DIR]
                       + args, env=env)

        prefix = self.ws.path("from env")
        from_command_line = dry_run(["install", "PREFIX=" + prefix])
        self.assertIn('--prefix "%s"' % prefix, from_command_line)
        self.assertEqual(dry_run(["install"], env_prefix=prefix), from_command_line)
        self.assertEqual(dry_run(["uninstall"], env_prefix=prefix), dry_run(["uninstall", "PREFIX=" + prefix]))
        self.assertNotIn("--prefix", dry_run(["install"]))

    def test_uninstall_removes_only_what_install_writes(self):
        prefix = self.ws.path("tampered")
        self.assertEqual(self.install("install", prefix).returncode, 0)
        victim = self.ws.path("precious.txt")
        with open(victim, "w") as f:
            f.write("keep me\n")
        with open(os.path.join(prefix, "share", "vantrel", "installed.txt"), "a") as f:
            f.write("item %s\n" % victim)

        result = self.install("uninstall", prefix)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("never writes", result.stdout)
        self.assertTrue(os.path.exists(victim))

    def test_install_refuses_when_something_was_not_built(self):
        result = self.install("install", self.ws.path("p"), env=dict(self.ws.env, CONFIG="NoSuchConfig"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("is missing", result.stdout)
        self.assertFalse(os.path.exists(self.ws.path("p", "lib")))


class Lv2MetadataTest(WorkspaceTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        hostenv.require("lv2ls", "lv2info", "lv2_validate", "sord_validate", "sordi")
        cls.prefix = cls.ws.install()
        # lv2info names classes from LV2's own core bundle.
        cls.env_with_lv2_core = dict(cls.ws.env, LV2_PATH=cls.ws.env["LV2_PATH"] + ":" + hostenv.lv2_system_dir())

    def test_lv2ls_lists_exactly_the_plugin(self):
        self.assertEqual(run(["lv2ls"], env=self.ws.env).split(), [LV2_URI])

    def test_lv2info_shows_identity_ports_and_presets(self):
        info = run(["lv2info", LV2_URI], env=self.env_with_lv2_core)
        fields = dict(re.findall(r"^\t(Name|Class|Author|Author Email|Author Homepage):\s+(.*)$", info, re.M))
        self.assertEqual(fields, {"Name": "Vantrel", "Class": "Compressor Plugin", "Author": "Orlind LLC",
                                  "Author Email": "mailto:support@orlind.example",
                                  "Author Homepage": "https://orlind.example"})

        presets = info.split("\tPresets: \n")[1].split("\n\n")[0]
        self.assertCountEqual([line.strip() for line in presets.splitlines()], PROGRAMS)

        ports = {}
        for block in info.split("\tPort ")[1:]:
            symbol = re.search(r"Symbol:\s+(\S+)", block).group(1)
            ports[symbol] = block
        audio = sorted(s for s, b in ports.items() if "#AudioPort" in b)
        self.assertEqual(audio, ["audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"])
        self.assertIn("Designation: http://lv2plug.in/ns/lv2core#enabled", ports["enabled"])
        self.assertIn("Has latency:       no", info)

        # lv2info prints no version; its Turtle dump of the plug-in holds it.
        dump = self.ws.path("lv2info-dump.ttl")
        run(["lv2info", "-p", dump, LV2_URI], env=self.ws.env)
        with open(dump) as f:
            text = f.read()
        _, minor, micro = VERSION.split(".")
        self.assertIn("lv2:minorVersion %s" % minor, text)
        self.assertIn("lv2:microVersion %s" % micro, text)

    def ports(self):
        """symbol -> port node of the plug-in's description."""
        graph = Graph(bundle_file(self.prefix, "vantrel.ttl"))
        return graph, {graph.one(node, LV2 + "symbol"): node for node in graph.objects(LV2_URI, LV2 + "port")}

    def test_parameters_are_control_ports_as_hosts_read_them(self):
        graph, ports = self.ports()
        self.assertIn(LV2 + "CompressorPlugin", graph.objects(LV2_URI, RDF + "type"))
        self.assertEqual(graph.objects(LV2_URI, LV2 + "requiredFeature"), ["http://lv2plug.in/ns/ext/urid#map"])
        # Hosts take the parameters from the ports: no patch properties besides them.
        self.assertEqual([t for t in graph.triples if t[1].startswith(PATCH)], [])

        controls = {s: n for s, n in ports.items() if LV2 + "ControlPort" in graph.objects(n, RDF + "type")}
        self.assertCountEqual(controls, [p[0] for p in PARAMETERS] + ["enabled", "gainReduction"])
        for pid, name, minimum, maximum, default, unit in PARAMETERS:
            with self.subTest(parameter=pid):
                node = controls[pid]
                self.assertIn(LV2 + "InputPort", graph.objects(node, RDF + "type"))
                # The trims' ports are named apart from the knobs they share a name with.
                self.assertEqual(graph.one(node, LV2 + "name"), name + " TRIM" if pid.endswith("TrimDb") else name)
                self.assertEqual(float(graph.one(node, LV2 + "minimum")), minimum)
                self.assertEqual(float(graph.one(node, LV2 + "maximum")), maximum)
                self.assertEqual(float(graph.one(node, LV2 + "default")), default)
                self.assertEqual(graph.objects(node, UNITS + "unit"), [UNITS + "db"] if unit == "dB" else [])

        properties = {s: sorted(graph.objects(n, LV2 + "portProperty")) for s, n in controls.items()}
        self.assertEqual({s: p for s, p in properties.items() if p},
                         {"ratio": [LV2 + "enumeration", LV2 + "integer"], "clean": [LV2 + "toggled"],
                          "enabled": ["http://lv2plug.in/ns/ext/port-props#notOnGUI", LV2 + "integer"],
                          "gainReduction": [LV2 + "connectionOptional"]})
        points = {graph.one(n, RDFS + "label"): float(graph.one(n, RDF + "value"))
                  for n in graph.objects(controls["ratio"], LV2 + "scalePoint")}
        self.assertEqual(points, {"4": 0, "8": 1, "12": 2, "20": 3, "ALL": 4})

        # The host's bypass: on (1) while the plug-in processes.
        self.assertEqual(graph.one(controls["enabled"], LV2 + "designation"), LV2 + "enabled")
        self.assertEqual(float(graph.one(controls["enabled"], LV2 + "default")), 1.0)
        meter = controls["gainReduction"]
        self.assertIn(LV2 + "OutputPort", graph.objects(meter, RDF + "type"))
        self.assertEqual(graph.objects(meter, UNITS + "unit"), [UNITS + "db"])

    def test_presets_set_the_ports_a_program_sets(self):
        graph = Graph(bundle_file(self.prefix, "presets.ttl"))
        product_ids = [p[0] for p in PARAMETERS[:7]]
        for index, program in enumerate(PROGRAMS):
            with self.subTest(program=program):
                uri = preset_uri(self.prefix, program)
                self.assertEqual(uri, LV2_URI + ":preset%d" % (index + 1))  # as saved projects name them
                values = {graph.one(n, LV2 + "symbol"): float(graph.one(n, "http://lv2plug.in/ns/ext/presets#value"))
                          for n in graph.objects(uri, LV2 + "port")}
                self.assertCountEqual(values, product_ids)
        up_front = {graph.one(n, LV2 + "symbol"): float(graph.one(n, "http://lv2plug.in/ns/ext/presets#value"))
                    for n in graph.objects(preset_uri(self.prefix, "Drums / Vantrel"), LV2 + "port")}
        self.assertEqual(up_front, {"fetInput": 12, "fetOutput": 6, "attack": 5, "release": 5, "ratio": 1, "mix": 1,
                                    "clean": 0})

    def test_validator_finds_no_errors(self):
        files = sorted(glob.glob(bundle_file(self.prefix, "*.ttl")))
        result = subprocess.run(["lv2_validate"] + files, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, timeout=120, cwd=self.ws.dir)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("Found 0 errors", result.stdout)


class JalvTest(JackRecordingTest):
    """jalv, the LV2 reference host, on a dummy JACK server: its console sets the control
    ports at its prompt and with -c, and plays presets; what it plays is compared with
    vantrel-render."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        hostenv.require("jalv", "jalv.gtk3", "jack_lsp", "jack-play", "jack-record", "sox", "soxi")
        cls.prefix = cls.ws.install()
        cls.ws.start_display()
        cls.clip = hostenv.make_test_clip(cls.ws)
        cls.renders = {}

    # A JACK server of its own for every test: a host that had to be killed can leave the
    # server waiting for it, and the next test's audio would suffer.
    def setUp(self):
        self.ws.start_jack()

    def tearDown(self):
        self.ws.jack_server.stop()

    def start_gtk_jalv(self, name, *options):
        return self.ws.start(["stdbuf", "-oL", "jalv.gtk3", "-g", "--jack-name", name] + list(options) + [LV2_URI],
                             name + "-jalv")

    def start_console_jalv(self, name, *options):
        # Its prompt on a pipe, its answers line-buffered: each is read as soon as jalv gives it.
        return self.ws.start(["stdbuf", "-oL", "jalv", "-n", name] + list(options) + [LV2_URI], name + "-jalv",
                             stdin=subprocess.PIPE)

    def type_at_console(self, jalv, command):
        """Types a command at the console jalv's prompt, then "controls", and returns the
        control values that answer it. jalv reads its prompt only once JACK runs the
        plug-in, and applies a setting or a preset before it answers."""
        start = len(jalv.output())
        jalv.process.stdin.write((command + "\ncontrols\n").encode())
        jalv.process.stdin.flush()

        def answered():
            if not jalv.running():
                raise AssertionError("jalv stopped:\n" + jalv.output())
            listed = dict(re.findall(r"^(?:> )*(\w+) = (\S+)$", jalv.output()[start:], re.M))
            return listed if all(p[0] in listed for p in PARAMETERS) else None

        return hostenv.wait_until(answered, 20, "jalv to answer " + command)

    def render(self, *settings):
        """The test clip as vantrel-render gives it with these settings, in jalv's blocks (a JACK period)."""
        if settings not in self.renders:
            path = self.ws.path("render-%d.wav" % len(self.renders))
            run([hostenv.RENDER, self.clip, path, "--block", str(hostenv.JACK_PERIOD), "--quiet"] + list(settings))
            self.renders[settings] = hostenv.read_audio(path)
        return self.renders[settings]

    def record_through(self, name, jalv):
        """Plays the test clip into the running jalv client NAME; returns what its outputs gave."""
        def registered():
            if not jalv.running():
                raise AssertionError("jalv stopped:\n" + jalv.output())
            return name + ":audio_out_2" in hostenv.jack_connections(self.ws)

        hostenv.wait_until(registered, 20, "jalv's ports")
        return hostenv.play_and_record(self.ws, self.clip, name + ":audio_in_%d", name + ":audio_out_%d",
                                       self.ws.path(name + ".wav"))

    def test_console_shows_and_sets_the_controls(self):
        result = subprocess.run(["jalv", "-n", hostenv.unique_name("jalv"), "-c", "fetInput=3.5", LV2_URI],
                                input="set ratio 4\ncontrols\npresets\n", env=self.ws.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        out, err = result.stdout, result.stderr
        self.assertEqual(result.returncode, 0, out + err)
        self.assertNotIn("no control named", err)

        listed = dict(re.findall(r"^(?:> )*(\w+) = (\S+)$", out.split("\n> ", 1)[1], re.M))
        expected = {p[0]: float(p[4]) for p in PARAMETERS}
        expected.update(fetInput=3.5, ratio=4)
        self.assertEqual({pid: float(listed[pid]) for pid in expected}, expected, out)
        presets = re.findall(r"^(?:> )*(\S+) \((.*)\)$", out, re.M)
        self.assertCountEqual([label for _, label in presets], PROGRAMS, out)

    def test_settings_at_the_console_sound_as_in_vantrel_render(self):
        renders = {"defaults": self.render(), "fetInput=12": self.render("--set", "fetInput=12dB"),
                   "ratio=ALL": self.render("--set", "ratio=ALL")}
        for (label, render), (other_label, other) in itertools.combinations(renders.items(), 2):
            self.assertGreater(float(np.max(np.abs(render - other))), 0.1,
                               "%s and %s sound apart, so a match names what reached the plug-in" % (label, other_label))

        cases = [
            # options, typed at the prompt, what the plug-in plays
            (["-c", "fetInput=12"], "", "fetInput=12"),
            ([], "set ratio 4", "ratio=ALL"),
        ]
        for options, command, plays in cases:
            with self.subTest(options=" ".join(options), typed=command):
                def record(attempt):
                    name = hostenv.unique_name("console")
                    jalv = self.start_console_jalv(name, *options)
                    try:
                        self.type_at_console(jalv, command)
                        return self.record_through(name, jalv)
                    finally:
                        jalv.process.stdin.close()  # the end of its input ends the console
                        jalv.stop()

                # A setting made while the plug-in runs glides the levels it changes, and the
                # gain smoothers come to rest a few float steps from where a setting made
                # before the first block puts them (vantrel-render --at gives the same).
                self.assert_sounds_like(renders[plays], record, 1.0e-3, others=renders)

    def test_a_preset_and_a_setting_sound_as_in_vantrel_render(self):
        # "Drums / Vantrel" with the input knob turned down to 3 dB: the setting comes after
        # the preset, which jalv sets on the ports.
        program = "Drums / Vantrel"
        reference = self.render("--preset", program, "--set", "fetInput=3dB")

        def record(attempt):
            name = hostenv.unique_name("vantrel")
            jalv = self.start_gtk_jalv(name, "-p", preset_uri(self.prefix, program), "-c", "fetInput=3")
            try:
                return self.record_through(name, jalv)
            finally:
                jalv.stop()

        self.assert_sounds_like(reference, record)
        self.assertGreater(float(np.max(np.abs(reference - hostenv.read_audio(self.clip)))), 0.1,
                           "the settings change the sound, so the comparison shows that they reached the plug-in")


class ArdourVst3ScannerTest(WorkspaceTest):
    def test_the_scanner_loads_the_bundle_and_reads_its_identity(self):
        ardour = hostenv.find_ardour()
        prefix = self.ws.install()
        bundle = os.path.join(prefix, "lib", "vst3", "Vantrel.vst3")
        out = run([ardour.scanner, "-v", "-f", bundle], env=dict(self.ws.env, LD_LIBRARY_PATH=ardour.lib))
        self.assertIn("Found Plugin: Vantrel", out)

        caches = glob.glob(os.path.join(self.ws.env["XDG_CACHE_HOME"], ardour.name, "vst", "*.v3i"))
        self.assertEqual(len(caches), 1, out)
        infos = ElementTree.parse(caches[0]).getroot().findall("VST3Info")
        self.assertEqual(len(infos), 1)
        info = dict(infos[0].attrib)
        info.pop("sdk-version")
        self.assertEqual(info, {
            "uid": "ABCDEF019182FAEB4F524C44566E546C", "name": "Vantrel", "vendor": "Orlind LLC",
            "category": "Fx|Dynamics", "version": VERSION, "url": "https://orlind.example",
            "email": "support@orlind.example", "n_inputs": "2", "n_outputs": "2", "n_aux_inputs": "0",
            "n_aux_outputs": "0", "n_midi_inputs": "0", "n_midi_outputs": "0"})


class StandaloneTest(JackRecordingTest):
    """The Standalone app: its window under Xvfb, the message it gives without a display,
    and audio through JACK."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = cls.ws.install()
        cls.app_path = os.path.join(cls.prefix, "bin", "vantrel")

    def start_app(self, name):
        self.ws.start_display()
        app = self.ws.start([self.app_path], name)

        def window():
            if not app.running():
                raise AssertionError("the app stopped:\n" + app.output())
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vantrel( |$)"], env=self.ws.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            return found[0] if found else None

        return app, hostenv.wait_until(window, 30, "the Standalone window")

    def test_the_app_opens_its_window(self):
        hostenv.require("xdotool", "xwd", "/usr/bin/convert", "xprop")
        app, window_id = self.start_app("standalone")

        # Its title names the version (JUCE gives the window a WM_NAME only, no _NET_WM_NAME).
        shown = run(["xprop", "-id", window_id, "WM_NAME"], env=self.ws.env).strip()
        title = re.fullmatch(r'WM_NAME\(\w+\) = "(.*)"', shown)
        self.assertIsNotNone(title, shown)
        self.assertEqual(title.group(1), "Vantrel " + VERSION)

        shot = os.path.join(hostenv.BUILD_DIR, "tests", "hosts", "standalone.png")  # kept for a look
        os.makedirs(os.path.dirname(shot), exist_ok=True)

        def capture():
            xwd = subprocess.run(["xwd", "-silent", "-id", window_id], env=self.ws.env, stdout=subprocess.PIPE,
                                 check=True, timeout=30).stdout
            subprocess.run(["/usr/bin/convert", "xwd:-", shot], input=xwd, check=True, timeout=30)
            return run(["/usr/bin/convert", shot, "-format", "%w %h %k", "info:"]).split()

        # The window appears before the editor has painted into it: capture it until it
        # shows more than a blank area, for at most 20 s.
        deadline = time.monotonic() + 20
        width, height, colours = capture()
        while int(colours) <= 100 and time.monotonic() < deadline:
            time.sleep(0.2)
            width, height, colours = capture()

        # The editor opens at its base size, 750 x 440; the app adds its own bar above it.
        self.assertGreaterEqual(int(width), 750)
        self.assertLessEqual(int(width), 800)
        self.assertGreaterEqual(int(height), 440)
        self.assertLessEqual(int(height), 560)
        self.assertGreater(int(colours), 100, "the window shows the editor, not a blank area (%s)" % shot)

    def test_without_a_display_the_app_says_so_and_exits_with_an_error(self):
        cases = [("DISPLAY unset", None, "no display: DISPLAY is not set"),
                 ("no server at the display", ":4095", 'cannot open the display ":4095"')]
        for label, display, reason in cases:
            with self.subTest(label):
                env = {k: v for k, v in self.ws.env.items() if k != "DISPLAY"}
                if display is not None:
                    env["DISPLAY"] = display
                result = subprocess.run([self.app_path], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("vantrel: " + reason, result.stderr)
                self.assertIn("graphical program", result.stderr)
                self.assertIn("vantrel-render", result.stderr)

    def test_the_app_plays_through_jack(self):
        hostenv.require("jack_lsp", "jack-play", "jack-record", "sox", "soxi")
        clip = hostenv.make_test_clip(self.ws)
        reference_file = self.ws.path("standalone-reference.wav")
        run([hostenv.RENDER, clip, reference_file, "--block", str(hostenv.JACK_PERIOD), "--quiet"])
        reference = hostenv.read_audio(reference_file)

        # The app mutes its input until the user unmutes it (against feedback through a
        # microphone); its settings file, as the app itself writes it, unmutes it here.
        config = os.path.join(self.ws.env["HOME"], ".config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "Vantrel.settings"), "w") as settings:
            settings.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                           '<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="0"/>\n</PROPERTIES>\n')

        self.ws.start_jack()
        try:
            app, _ = self.start_app("standalone-jack")
            # With no sound card, the app picks JACK, the one device type that has a device.
            expected_ports = ["Vantrel:in_1", "Vantrel:in_2", "Vantrel:out_1", "Vantrel:out_2"]
            hostenv.wait_until(lambda: all(p in self.ws.jack_ports().split() for p in expected_ports), 30,
                               "the app's JACK ports")
            self.assertEqual(sorted(p for p in self.ws.jack_ports().split() if p.startswith("Vantrel:")),
                             expected_ports)

            def record(attempt):
                return hostenv.play_and_record(self.ws, clip, "Vantrel:in_%d", "Vantrel:out_%d",
                                               self.ws.path("standalone-%d.wav" % attempt))

            self.assert_sounds_like(reference, record)
            self.assertTrue(app.running(), app.output())
        finally:
            self.ws.jack_server.stop()


if __name__ == "__main__":
    unittest.main()
