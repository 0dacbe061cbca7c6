"""Vantrel in GStreamer (1.22 is tested), whose lv2 plug-in (gstreamer1.0-plugins-bad) makes
an audio filter element of every LV2 plug-in that needs no host feature beyond URID
mapping and logging, with a property for each control port:

- gst-inspect-1.0 lists the element, named after the plug-in's URI, and shows the nine
  parameters, the enabled switch and the gain-reduction meter as GStreamer presents them;
- gst-launch-1.0 renders the demonstration clip through it, with settings given as
  properties, to exactly what vantrel-render makes of the clip: in the blocks GStreamer
  hands over by itself and in very large and very small ones forced on it;
- an element given no properties plays the plug-in's defaults, one with enabled=0 passes
  the clip through untouched, and a value out of range is refused with a warning while
  the pipeline plays on.

Every run has a private home, a private plug-in registry (GST_REGISTRY, which caches what
the lv2 plug-in found) and an LV2_PATH holding the privately installed bundle only.
Run from ctest, which sets VANTREL_BUILD_DIR."""

import collections
import re
import subprocess
import time
import unittest

import numpy as np

import hostenv
from hostenv import run
from test_hosts import PROGRAMS

# GStreamer names the element after the plug-in's URI: the scheme cut off and every
# character other than a letter, a digit, '-' or '+' made a '-'.
ELEMENT = "orlind-example-plugins-vantrel"

# The elements the pipelines put around the plug-in's, and the Debian package of each
# (the lv2 plug-in, which makes the plug-in's element, is in gstreamer1.0-plugins-bad).
GST_ELEMENTS = {"filesrc": "libgstreamer1.0-0", "filesink": "libgstreamer1.0-0", "audioconvert": "gstreamer1.0-plugins-base",
                "wavparse": "gstreamer1.0-plugins-good", "wavenc": "gstreamer1.0-plugins-good",
                "audiobuffersplit": "gstreamer1.0-plugins-bad"}

# The settings of the main render, each as a property of the element and as vantrel-render
# reads it: all nine parameters off their defaults, the ratio chosen by its label (which is
# how gst-launch-1.0 reads an enumeration), the switch as a boolean.
SETTINGS = [
    ("fetInput=7.5", "fetInput=7.5dB"),
    ("fetOutput=3", "fetOutput=3dB"),
    ("attack=6", "attack=6"),
    ("release=2.5", "release=2.5"),
    ("ratio=ALL", "ratio=ALL"),
    ("mix=0.35", "mix=35%"),
    ("clean=true", "clean=on"),
    ("inputTrimDb=2", "inputTrimDb=2dB"),
    ("outputTrimDb=-3", "outputTrimDb=-3dB"),
]

# The element's own properties as gst-inspect-1.0 shows them (name, then the lines below
# it, runs of blanks made one): a property per control port, named by its symbol, with
# the port's name as its nick. GStreamer makes the enumeration an enum of the scale
# points' labels, the toggled port a boolean and the integer port an integer; the
# gain-reduction output is read-only.
WRITABLE = "flags: readable, writable, controllable"
PROPERTIES = {
    "fetInput": ("INPUT", [WRITABLE, "Float. Range: -24 - 36 Default: 0"]),
    "fetOutput": ("OUTPUT", [WRITABLE, "Float. Range: -24 - 24 Default: 5"]),
    "attack": ("ATTACK", [WRITABLE, "Float. Range: 1 - 7 Default: 3"]),
    "release": ("RELEASE", [WRITABLE, "Float. Range: 1 - 7 Default: 5"]),
    "ratio": ("RATIO", [WRITABLE, 'Enum "%sratio" Default: 0, "4"' % ELEMENT,
                        "(0): 4 - 4", "(1): 8 - 8", "(2): 12 - 12", "(3): 20 - 20", "(4): ALL - ALL"]),
    "mix": ("MIX", [WRITABLE, "Float. Range: 0 - 1 Default: 1"]),
    "clean": ("CLEAN", [WRITABLE, "Boolean. Default: false"]),
    "inputTrimDb": ("INPUT TRIM", [WRITABLE, "Float. Range: -24 - 24 Default: 0"]),
    "outputTrimDb": ("OUTPUT TRIM", [WRITABLE, "Float. Range: -24 - 24 Default: 0"]),
    "enabled": ("Enabled", [WRITABLE, "Integer. Range: 0 - 1 Default: 1"]),
    "gainReduction": ("Gain Reduction", ["flags: readable, controllable", "Float. Range: 0 - 60 Default: 0"]),
}


def collapse(text):
    return " ".join(text.split())


def element_properties(inspected):
    """The element's own properties as gst-inspect-1.0 prints them: name -> (nick, the lines
    below the name, runs of blanks made one). GstObject's name and parent and
    GstBaseTransform's qos are left out."""
    section = inspected.split("\nElement Properties:\n", 1)[1].split("\n\n", 1)[0]
    properties = {}
    for line in section.splitlines():
        match = re.match(r"^  (\S+)\s*: (.*)$", line)
        if match:
            lines = []
            properties[match.group(1)] = (match.group(2).strip(), lines)
        elif line.strip():
            lines.append(collapse(line))
    return {k: v for k, v in properties.items() if k not in ("name", "parent", "qos")}


def presets(inspected):
    """The preset names gst-inspect-1.0 lists (GstPreset)."""
    section = inspected.split("\nPresets:\n", 1)[1].split("\n\n", 1)[0]
    return re.findall(r'^\s+"(.*)"$', section, re.M)


def bits(frames):
    return frames.view(np.uint32)


def block_counts(blocks):
    """'1920 x 200' or '48000 x 8'; several sizes in the order they came."""
    counts = collections.Counter(blocks)
    return ", ".join("%d x %d" % (size, counts[size]) for size in dict.fromkeys(blocks))


class GStreamerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.started = time.monotonic()
        cls.ws = hostenv.Workspace()
        try:
            hostenv.require("gst-inspect-1.0", "gst-launch-1.0", "sox", "soxi")
            cls.prefix = cls.ws.install()  # LV2_PATH: the private prefix's lib/lv2, which holds Vantrel.lv2 only
            cls.env = dict(cls.ws.env, GST_REGISTRY=cls.ws.path("gst-registry.bin"), GST_DEBUG_NO_COLOR="1")
            cls.env.pop("GST_DEBUG", None)
            cls.env.pop("GST_PLUGIN_PATH", None)
            missing = [element for element in GST_ELEMENTS
                       if subprocess.run(["gst-inspect-1.0", "--exists", element], env=cls.env,
                                         timeout=120).returncode != 0]
            if missing:
                raise RuntimeError("missing GStreamer elements %s: install Debian packages %s (scripts/setup.sh does)"
                                   % (missing, sorted({GST_ELEMENTS[e] for e in missing})))
            cls.inspected = cls.inspect()

            # The demonstration clip as 32-bit float (sox widens its 24-bit samples exactly):
            # both GStreamer and vantrel-render then read the very same floats.
            loop = cls.ws.path("loop.wav")
            cls.clip = cls.ws.path("clip.wav")
            run([hostenv.DEMO_CLIP, loop])
            run(["sox", loop, "-e", "floating-point", "-b", "32", cls.clip])
            cls.input = hostenv.read_audio(cls.clip)
            cls.renders = {}
        except BaseException:
            cls.ws.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.ws.close()
        print("\nGStreamerTest: %.1f s wall time" % (time.monotonic() - cls.started), flush=True)

    @classmethod
    def inspect(cls):
        """gst-inspect-1.0's page for the element. When GStreamer made none, the lv2 plug-in's
        own log of its scan (with a fresh registry: the old one caches the scan) says why,
        e.g. a host feature the plug-in requires or audio ports it cannot make pads of."""
        result = subprocess.run(["gst-inspect-1.0", ELEMENT], env=cls.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=120)
        if result.returncode == 0:
            return result.stdout
        scan = subprocess.run(["gst-inspect-1.0", "lv2"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=120, env=dict(cls.env, GST_REGISTRY=cls.ws.path("gst-registry-scan.bin"),
                                                    GST_DEBUG="lv2:9"))
        said = [line for line in scan.stdout.splitlines()
                if any(word in line for word in ("orlind", "FIXME", "WARN", "entries"))]
        raise AssertionError("GStreamer has no element %s (LV2_PATH=%s):\n%s\nThe lv2 plug-in's scan (GST_DEBUG=lv2:9):\n%s"
                             % (ELEMENT, cls.env["LV2_PATH"], result.stdout, "\n".join(said[-60:])))

    def render(self, *settings):
        """The clip as vantrel-render gives it with these settings, applied before the first
        block (in its default blocks of 512 frames: the output does not depend on them)."""
        if settings not in self.renders:
            path = self.ws.path("render-%d.wav" % len(self.renders))
            args = [hostenv.RENDER, self.clip, path, "--quiet"]
            for setting in settings:
                args += ["--set", setting]
            run(args, timeout=300)
            self.renders[settings] = hostenv.read_audio(path)
        return self.renders[settings]

    def launch(self, name, properties=(), before=()):
        """Plays the clip through the element with these properties (gst-launch-1.0 syntax),
        `before` being elements put in front of it, into a 32-bit float WAV. Returns the frames,
        the size of every block the element handed the plug-in (its log at level 6 says) and
        what gst-launch-1.0 wrote on its standard error."""
        out = self.ws.path(name + ".wav")
        pipeline = (["filesrc", "location=" + self.clip, "!", "wavparse", "!", "audioconvert", "!"] + list(before)
                    + [ELEMENT] + list(properties)
                    + ["!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink",
                       "location=" + out])
        result = subprocess.run(["gst-launch-1.0"] + pipeline, env=dict(self.env, GST_DEBUG="lv2:6"),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        errors = "\n".join(line for line in result.stderr.splitlines() if "gst_lv2_filter_transform_data" not in line)
        if result.returncode != 0 or "Got EOS" not in result.stdout:
            self.fail("gst-launch-1.0 %s exited with %d:\n%s\n%s" % (" ".join(pipeline), result.returncode, result.stdout,
                                                                     errors[-4000:]))
        blocks = [int(n) for n in re.findall(r"<%s\d*> in : samples=(\d+)," % re.escape(ELEMENT), result.stderr)]
        return hostenv.read_audio(out), blocks, errors

    def assert_identical(self, label, frames, reference, blocks):
        """frames equal the reference bit for bit; prints how many samples were compared."""
        self.assertEqual(frames.shape, reference.shape, label)
        same = bits(frames) == bits(reference)
        identical = int(np.count_nonzero(same))
        print("\n%s: %d samples (%d frames x %d channels) compared, %d identical; blocks handed to the plug-in: %s"
              % (label, same.size, frames.shape[0], frames.shape[1], identical, block_counts(blocks)), flush=True)
        if identical != same.size:
            differing = np.nonzero(~np.all(same, axis=1))[0]
            largest = float(np.max(np.abs(frames.astype(np.float64) - reference)))
            self.fail("%s: %d of %d samples differ from the reference, in frames %d to %d, by up to %g"
                      % (label, same.size - identical, same.size, differing[0], differing[-1], largest))
        # Every frame went through the plug-in once, in the blocks counted.
        self.assertEqual(sum(blocks), len(frames), label)

    def test_inspect_shows_the_element_and_its_properties(self):
        fields = dict(re.findall(r"^  (Long-name|Klass|Description|Author)\s+(.*)$", self.inspected, re.M))
        self.assertEqual(fields["Long-name"], "Vantrel")
        self.assertEqual(fields["Author"], "Orlind LLC")
        # GStreamer appends the plug-in's class by its label, which LV2's own core bundle holds
        # ("Compressor Plugin" where that is on LV2_PATH, "Plugin" here).
        self.assertTrue(fields["Klass"].startswith("Filter/Effect/Audio/LV2/"), fields["Klass"])

        # One stereo pad each way: the two audio inputs and the two outputs are one group each.
        for pad in ("SINK", "SRC"):
            template = self.inspected.split("%s template: '%s'" % (pad, pad.lower()), 1)[1].split("\n\n", 1)[0]
            self.assertIn("format: F32LE", template)
            self.assertIn("channels: 2", template)

        self.assertEqual(element_properties(self.inspected), PROPERTIES)
        self.assertCountEqual(presets(self.inspected), PROGRAMS)

    def test_a_pipeline_with_settings_renders_what_vantrel_render_does_in_any_blocks(self):
        # GStreamer sets the ports before the plug-in's first block: it must start at those
        # values, as vantrel-render's --set does, not glide to them as to a change made while
        # it plays (the trims' smoothing and the bypass crossfade would then show).
        reference = self.render(*(setting for _, setting in SETTINGS))
        defaults = self.render()
        self.assertGreater(float(np.max(np.abs(reference - defaults))), 0.05,
                           "the settings change the sound, so a match shows that each reached the plug-in")
        properties = [prop for prop, _ in SETTINGS]
        cases = [
            # label, elements in front of the plug-in's
            ("blocks as GStreamer hands them", []),
            ("one-second blocks (48000 frames)", ["audiobuffersplit", "output-buffer-duration=1/1", "!"]),
            ("37-frame blocks", ["audiobuffersplit", "output-buffer-size=%d" % (37 * 8), "!"]),
        ]
        for number, (label, before) in enumerate(cases):
            with self.subTest(label):
                frames, blocks, _ = self.launch("settings-%d" % number, properties, before)
                self.assert_identical(label, frames, reference, blocks)

    def test_defaults_bypass_and_a_refused_value(self):
        defaults = self.render()
        self.assertGreater(float(np.max(np.abs(defaults - self.input))), 0.05, "the defaults compress the clip")
        cases = [
            # label, properties, what it must play, what gst-launch-1.0 warns
            ("no properties: the defaults", [], defaults, None),
            ("enabled=0: bypassed from the first sample on", ["enabled=0"], self.input, None),
            # GStreamer refuses a value out of range with a warning and plays on. The element
            # then holds neither the default (+5 dB) nor the nearest value (+24 dB) but 0 dB:
            # GStreamer zero-fills its control values, and a refused property that is set on
            # construction never gets its default.
            ("fetOutput=100, out of range: refused", ["fetOutput=100"], self.render("fetOutput=0dB"),
             "out of range for property 'fetOutput'"),
        ]
        for number, (label, properties, expected, warning) in enumerate(cases):
            with self.subTest(label):
                frames, blocks, errors = self.launch("case-%d" % number, properties)
                if warning:
                    self.assertIn(warning, errors)
                self.assert_identical(label, frames, expected, blocks)


if __name__ == "__main__":
    unittest.main()
