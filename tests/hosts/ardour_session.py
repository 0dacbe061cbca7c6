"""Ardour 7.3 driven headless by ardour7-lua, for tests that work with real sessions:
a private user set-up, the Lua steps in ardour/, the session's audio, and the plug-in's
own state read back out of a saved session. hostenv.find_ardour finds Ardour's programs.

Ardour runs on its Dummy backend (48 kHz, 1024-frame cycles), so no sound card or
JACK server is involved; HOME and the XDG folders point into the test's workspace,
so nothing of the user's Ardour set-up is read or changed."""

import base64
import glob
import math
import os
import re
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import numpy as np

import hostenv
from hostenv import LV2_URI, run

LUA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ardour")
EXPORT_PRESET_ID = "5a1c0a52-6d1e-4b1c-9d5e-7a2f3b9c0e11"  # float-wav.preset
RATE = 48000
CYCLE = 1024  # the Dummy backend's period, also while exporting


class Ardour:
    """The built plug-ins installed for a private user, with Ardour's VST3 cache and
    the test's export preset in place."""

    def __init__(self, workspace):
        self.found = hostenv.find_ardour(need_lua=True)
        hostenv.require("sox", "soxi")
        self.ws = workspace
        self.env = dict(workspace.env)
        self.env.pop("LV2_PATH", None)  # Ardour finds the LV2 in ~/.lv2, as it would for a user
        run(["bash", hostenv.INSTALL_SCRIPT, "--build-dir", hostenv.BUILD_DIR], env=self.env)
        home = self.env["HOME"]
        self.vst3_bundle = os.path.join(home, ".vst3", "Vantrel.vst3")

        export_dir = os.path.join(self.env["XDG_CONFIG_HOME"], self.found.name, "export")
        os.makedirs(export_dir)
        for name in ("float-wav.format", "float-wav.preset"):
            with open(os.path.join(LUA_DIR, name)) as source, open(os.path.join(export_dir, name), "w") as target:
                target.write(source.read())

        # Ardour reads VST3 plug-ins from the cache its scanner writes (its library needs
        # Ardour's private library folder). The cache counts only if it is newer than the
        # module, and the scanner stamps it in whole seconds: scan from the next second on.
        module = hostenv.vst3_module(self.vst3_bundle)
        time.sleep(max(0.0, math.floor(os.stat(module).st_mtime) + 1.0 - time.time()))
        out = run([self.found.scanner, "-f", self.vst3_bundle], env=dict(self.env, LD_LIBRARY_PATH=self.found.lib))
        if "Found Plugin: Vantrel" not in out:
            raise AssertionError("Ardour's VST3 scanner did not find the plug-in:\n" + out)
        self.logs = []

    def lua(self, script, *args, done="", timeout=180, tolerate_exit=False):
        """Runs one Lua step in a new ardourN-lua process; it has succeeded when it
        printed `done` and ended normally, or, with `tolerate_exit`, ended in any way
        after printing `done` (see export.lua)."""
        log = self.ws.path("%s-%d.log" % (os.path.splitext(script)[0], len(self.logs)))
        self.logs.append(log)
        with open(log, "w") as out:
            result = subprocess.run([self.found.lua, os.path.join(LUA_DIR, script)] + [str(a) for a in args],
                                    env=self.env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    timeout=timeout)
        output = read_text(log)
        if re.search(r"^%s$" % re.escape(done), output, re.M) and (result.returncode == 0 or tolerate_exit):
            return output
        raise AssertionError("%s exited with %d:\n%s" % (script, result.returncode, output[-3000:]))

    def all_output(self):
        return "".join(read_text(log) for log in self.logs)

    def create_session(self, folder, name, clip):
        """A session whose track "Clip" plays the stereo float WAV `clip` from sample 0,
        with the session range over it."""
        audio = hostenv.read_audio(clip)
        session = os.path.join(folder, name)
        self.lua("new_session.lua", session, name, len(audio), done="CREATED")

        # Fill the bounced region's two mono files with the clip's channels.
        sources = ElementTree.parse(os.path.join(session, name + ".ardour")).getroot().find("Sources")
        files = sorted(source.get("name") for source in sources)
        if files != ["clip%L.wav", "clip%R.wav"]:
            raise AssertionError("unexpected sources %s" % files)
        audio_dir = os.path.join(session, "interchange", name, "audiofiles")
        for channel, file in enumerate(files, start=1):
            run(["sox", clip, "-e", "floating-point", "-b", "32", os.path.join(audio_dir, file), "remix", str(channel)])
        for peaks in glob.glob(os.path.join(session, "peaks", "*.peak")):
            os.remove(peaks)

        # The range marker becomes the session range (what export and the transport use).
        path = os.path.join(session, name + ".ardour")
        text = read_text(path)
        marker = re.compile(r'<Location ([^>]*)name="range1"([^>]*)flags="IsRangeMarker"')
        if len(marker.findall(text)) != 1:
            raise AssertionError("no range marker in " + path)
        with open(path, "w") as f:
            f.write(marker.sub(r'<Location \1name="session"\2flags="IsSessionRange"', text))
        return session

    def export(self, session, name, first, last):
        """The session's master bus, samples first..last, as 32-bit float frames x channels."""
        # Ardour 7.3's export can die with a corrupted heap, also with no plug-in in the
        # session (see export.lua): a failed attempt is made again from the same session,
        # into a folder of its own.
        for attempt in range(3):
            folder = self.ws.path("export-%s-%d" % (name, attempt))
            try:
                self.lua("export.lua", session, name, folder, first, last, EXPORT_PRESET_ID, done="EXPORTED",
                         tolerate_exit=True)
                break
            except AssertionError:
                if attempt == 2:
                    raise
        files = glob.glob(os.path.join(folder, "*.wav"))
        if len(files) != 1:
            raise AssertionError("expected one exported file in %s, found %s" % (folder, files))
        return hostenv.read_audio(files[0])


def read_text(path):
    with open(path, errors="replace") as f:
        return f.read()


def session_root(session, snapshot):
    return ElementTree.parse(os.path.join(session, snapshot + ".ardour")).getroot()


def plugin_processor(root):
    """The Vantrel insert in a saved session."""
    found = [p for p in root.iter("Processor") if p.get("name") == "Vantrel"]
    if len(found) != 1:
        raise AssertionError("expected one Vantrel insert, found %d" % len(found))
    return found[0]


# JUCE writes an LV2 plug-in's state as its MemoryBlock base-64 form: "SIZE." followed
# by six bits a character, least significant first, from its own alphabet.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    size_text, data = text.split(".", 1)
    bits = 0
    count = 0
    for character in reversed(data):
        bits = (bits << 6) | JUCE_BASE64.index(character)
        count += 6
    return (bits & ((1 << (8 * int(size_text))) - 1)).to_bytes(int(size_text), "little")


def state_blob(data):
    """The plug-in's state blob ("VC2!", length, XML text, 0) found inside a host's bytes."""
    start = data.find(b"VC2!")
    if start < 0:
        raise AssertionError("no Vantrel state in %d bytes" % len(data))
    length = int.from_bytes(data[start + 4:start + 8], "little")
    return data[start:start + 8 + length + 1]


def lv2_state_file(session, processor):
    """The text of the state.ttl Ardour saved for the LV2 insert, and its state folder."""
    state_dir = processor.find("lv2").get("state-dir")
    return read_text(os.path.join(session, "plugins", processor.get("id"), state_dir, "state.ttl")), state_dir


def lv2_state(session, processor):
    """The blob the LV2 plug-in stored in the session's state folder, and that folder."""
    text, state_dir = lv2_state_file(session, processor)
    match = re.search(r'StateString> "([^"]+)"', text)
    if match is None:
        raise AssertionError("no state string in the state of insert %s (%s)" % (processor.get("id"), state_dir))
    return state_blob(juce_base64_decode(match.group(1))), state_dir


def lv2_port_values(processor):
    """The input control ports' values Ardour keeps in the session file: symbol -> value."""
    return {port.get("symbol"): float(port.get("value")) for port in processor.find("lv2").findall("Port")}


def vst3_state(processor):
    """The blob inside the VST3 component state Ardour keeps in the session file."""
    return state_blob(base64.b64decode(processor.find("vst3").find("chunk").text.strip()))


def parse_state(blob):
    """The program and the ten raw parameter values a state blob holds."""
    root = ElementTree.fromstring(blob[8:-1].decode("utf-8"))
    if root.tag != "ZEPSTATE":
        raise AssertionError("unexpected state root " + root.tag)
    values = {p.get("id"): float(p.get("value")) for p in root.find("PARAMETERS")}
    return int(root.get("program")), values


def automation_lanes(processor):
    """Every lane of the insert: automation ID -> (interpolation, state, events)."""
    return {lane.get("automation-id"): (lane.get("interpolation-style"), lane.get("state"), (lane.findtext("events") or "").split())
            for lane in processor.find("Automation")}


def controls_offered(output):
    """What insert_plugin.lua reported of the insert's controls, in Ardour's order:
    (parameter, name, label, switch, whole steps, menu, lane interpolation)."""
    return [(int(parameter), name, label, toggled == "true", integer == "true", enumeration == "true",
             "stepped" if interpolation == "0" else "linear")
            for parameter, name, label, toggled, integer, enumeration, interpolation
            in re.findall(r"^CONTROL (\d+)\|([^|]*)\|([^|]*)\|(\w+)\|(\w+)\|(\w+)\|(\d+)$", output, re.M)]


def outputs_offered(output):
    """The plug-in's output controls insert_plugin.lua found: (parameter, label)."""
    return [(int(parameter), label) for parameter, label in re.findall(r"^OUTPUT (\d+)\|(.*)$", output, re.M)]


def output_readings(output, parameter):
    """An output control's readings while the session played: (transport position, value)."""
    return [(int(position), float(value))
            for found, position, value in re.findall(r"^READ (\d+)\|(\d+)\|(\S+)$", output, re.M)
            if int(found) == parameter]


def bypass_report(output, label):
    """What insert_plugin.lua reported under `label` (BYPASSED, RESUMED): whether the
    insert is enabled and active, and each control's value by parameter."""
    match = re.search(r"^%s enabled=(\w+) active=(\w+)$" % label, output, re.M)
    if match is None:
        raise AssertionError("no %s report in the output" % label)
    values = {int(p): float(v) for p, v in re.findall(r"^%s (\d+)\|(\S+)$" % label, output, re.M)}
    return match.group(1) == "true", match.group(2) == "true", values


# What the Lua steps print themselves; every other line is Ardour's.
OWN_LINES = ("CONTROL ", "OUTPUT ", "READ ", "BYPASSED ", "RESUMED ")


def host_messages(output, words):
    """Ardour's lines in a Lua step's output that contain any of `words`."""
    return [line for line in output.splitlines() if not line.startswith(OWN_LINES) and any(w in line for w in words)]


def first_difference(a, b):
    """The first frame at which two equally long recordings differ, or None."""
    if a.shape != b.shape:
        raise AssertionError("shapes differ: %s and %s" % (a.shape, b.shape))
    differing = np.nonzero(np.any(a != b, axis=1))[0]
    return int(differing[0]) if len(differing) else None


# How Ardour names the automation lane of one of the LV2's properties, the form its
# parameters took up to 0.9.1: "property-URI:ID".
LV2_PROPERTY = "property-" + LV2_URI + ":"
