"""What the real-host tests need around the hosts: the built files, a private
install, a virtual display, a JACK server with the dummy backend, audio files.

Every service gets a unique name, a start-up timeout and is stopped (with its
whole process group) when the test class is done, also after a failure.
"""

import collections
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

import numpy as np

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR = os.environ.get("VANTREL_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
CONFIG = os.environ.get("VANTREL_CONFIG", "Release")
RENDER = os.path.join(BUILD_DIR, "tools", "vantrel-render")
DEMO_CLIP = os.path.join(BUILD_DIR, "tools", "vantrel-democlip")
INSTALL_SCRIPT = os.path.join(SOURCE_DIR, "scripts", "install.sh")

LV2_URI = "https://orlind.example/plugins/vantrel"

# The dummy JACK server's period: every client processes this many frames a cycle (jalv and
# the Standalone app hand them to the plug-in as one block), and a client that misses a
# cycle loses or delays this many.
JACK_PERIOD = 1024


def _project_version():
    """The project's version, as the build configured it (project() in CMakeLists.txt)."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise RuntimeError("no CMAKE_PROJECT_VERSION in %s/CMakeCache.txt" % BUILD_DIR)


VERSION = _project_version()

# Where each tool comes from; scripts/debian-packages.txt lists these packages.
PACKAGES = {
    "Xvfb": "xvfb", "xprop": "x11-utils", "xdotool": "xdotool", "xwd": "x11-apps", "/usr/bin/convert": "imagemagick",
    "jackd": "jackd2", "jack_wait": "jackd2", "jack_lsp": "jackd2",
    "jack-play": "jack-tools", "jack-record": "jack-tools",
    "jalv": "jalv", "jalv.gtk3": "jalv", "lv2ls": "lilv-utils", "lv2info": "lilv-utils",
    "lv2_validate": "lv2-dev", "sord_validate": "sordi", "sordi": "sordi", "sox": "sox", "soxi": "sox",
    "gst-inspect-1.0": "gstreamer1.0-tools", "gst-launch-1.0": "gstreamer1.0-tools",
    "audacity": "audacity",
}

# Library folders where systems install Ardour's private programs and libraries,
# one folder per major version (ardour7, ardour8, ...).
ARDOUR_LIB_PATTERNS = ["/usr/lib/ardour[0-9]*", "/usr/lib64/ardour[0-9]*", "/usr/lib/*-linux-gnu*/ardour[0-9]*",
                       "/usr/local/lib/ardour[0-9]*", "/usr/local/lib64/ardour[0-9]*"]
# Folders where systems install LV2's own core bundles (core.lv2, ...).
LV2_SYSTEM_PATTERNS = ["/usr/lib/lv2", "/usr/lib64/lv2", "/usr/lib/*-linux-gnu*/lv2", "/usr/local/lib/lv2",
                       "/usr/local/lib64/lv2"]


def require(*tools):
    """Fails (never skips) when a host tool is missing: that is an install problem."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise RuntimeError("missing host tools %s: install Debian packages %s (scripts/setup.sh does)"
                           % (missing, sorted({PACKAGES.get(t, "?") for t in missing})))


Ardour = collections.namedtuple("Ardour", "name lib scanner lua")


def find_ardour(need_lua=False):
    """The newest Ardour found in ARDOUR_LIB_PATTERNS: its name ("ardour7", also the name of its
    configuration and cache folders), its library folder (which its programs need in
    LD_LIBRARY_PATH), its VST3 scanner there and its Lua interpreter on PATH ("ardour7-lua";
    None when absent, unless need_lua). Fails, naming where it looked, when there is none."""
    found = []
    for pattern in ARDOUR_LIB_PATTERNS:
        for lib in glob.glob(pattern):
            match = re.fullmatch(r"ardour(\d+)", os.path.basename(lib))
            scanner = os.path.join(lib, "ardour-vst3-scanner")
            if match and os.access(scanner, os.X_OK):
                found.append((int(match.group(1)), lib, scanner))
    if not found:
        raise RuntimeError("Ardour not found: no ardour-vst3-scanner in %s; install Debian package ardour "
                           "(scripts/setup.sh does)" % ", ".join(p + "/" for p in ARDOUR_LIB_PATTERNS))
    major, lib, scanner = max(found)
    name = "ardour%d" % major
    lua = shutil.which(name + "-lua")
    if lua is None and need_lua:
        raise RuntimeError("%s-lua, Ardour's Lua interpreter beside %s, is not on PATH; install Debian package "
                           "ardour (scripts/setup.sh does)" % (name, lib))
    return Ardour(name, lib, scanner, lua)


def lv2_system_dir():
    """The folder holding LV2's own core bundles (core.lv2), for tools that name
    LV2's classes; fails, naming where it looked, when there is none."""
    for pattern in LV2_SYSTEM_PATTERNS:
        for folder in sorted(glob.glob(pattern)):
            if os.path.isfile(os.path.join(folder, "core.lv2", "manifest.ttl")):
                return folder
    raise RuntimeError("LV2's own core bundles (core.lv2) are not in any of %s; install Debian "
                       "package lv2-dev (scripts/setup.sh does)" % ", ".join(LV2_SYSTEM_PATTERNS))


def vst3_module(bundle):
    """The plug-in's shared library inside a VST3 bundle, in its architecture's folder
    (Contents/x86_64-linux, Contents/aarch64-linux, ...)."""
    modules = glob.glob(os.path.join(bundle, "Contents", "*-linux", "Vantrel.so"))
    if len(modules) != 1:
        raise AssertionError("expected one Contents/<architecture>-linux/Vantrel.so in %s, found %s" % (bundle, modules))
    return modules[0]


def tree(root):
    """Every path below root with its kind, for before/after comparisons."""
    entries = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs:
            entries.add((os.path.relpath(os.path.join(folder, name), root), "dir"))
        for name in files:
            entries.add((os.path.relpath(os.path.join(folder, name), root), "file"))
    return entries


def unique_name(prefix):
    return "%s-%d-%s" % (prefix, os.getpid(), uuid.uuid4().hex[:6])


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise TimeoutError("timed out after %g s waiting for %s" % (timeout, what))


def run(args, timeout=60, **kwargs):
    """Runs a command to completion and returns its output; fails with the output on a non-zero exit."""
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=timeout, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s exited with %d:\n%s" % (" ".join(args), result.returncode, result.stdout))
    return result.stdout


class Service:
    """A background process in its own process group, stopped for good by stop()."""

    def __init__(self, args, log_path, env=None, pass_fds=(), stdin=subprocess.DEVNULL):
        self.args = args
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, stdin=stdin,
                                        env=env, pass_fds=pass_fds, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop(self, grace=5):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=grace)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait(timeout=grace)
        self.log.close()


class Workspace:
    """A temporary folder, a private install of the built files into PREFIX=<folder>/prefix,
    and the services a test class starts. close() stops them and removes everything."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vantrel-hosts-")
        self.prefix = os.path.join(self.dir, "prefix")
        self.services = []
        self.env = dict(os.environ)
        # A private HOME: hosts and the Standalone app write their settings and caches there.
        self.env["HOME"] = os.path.join(self.dir, "home")
        self.env["XDG_CACHE_HOME"] = os.path.join(self.dir, "home", ".cache")
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "home", ".config")
        os.makedirs(self.env["HOME"])
        # No display until start_display(): JUCE (also inside a plug-in a host runs) opens
        # display :0 when DISPLAY is unset, where another test's private X server may run
        # for a moment, and ends the process when that server goes. This one reaches none.
        self.env["DISPLAY"] = ":4095"

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def install(self):
        run(["bash", INSTALL_SCRIPT, "--build-dir", BUILD_DIR, "--prefix", self.prefix], env=self.env)
        self.env["LV2_PATH"] = os.path.join(self.prefix, "lib", "lv2")
        return self.prefix

    def start(self, args, name, env=None, pass_fds=(), stdin=subprocess.DEVNULL):
        service = Service(args, self.path(name + ".log"), env=env or self.env, pass_fds=pass_fds, stdin=stdin)
        self.services.append(service)
        return service

    def start_display(self):
        """An Xvfb server on a display number it picks itself (-displayfd)."""
        require("Xvfb", "xprop")
        read_fd, write_fd = os.pipe()
        server = self.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"],
                            "xvfb", pass_fds=(write_fd,))
        os.close(write_fd)
        chunks = []
        deadline = time.monotonic() + 20
        while not b"\n" in b"".join(chunks):
            if time.monotonic() > deadline or not server.running():
                raise RuntimeError("Xvfb did not start:\n" + server.output())
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            chunks.append(chunk)
        os.close(read_fd)
        self.env["DISPLAY"] = ":" + b"".join(chunks).decode().strip()

        # A desktop's window manager creates these atoms. JUCE 7.0.5 only looks them up, and on
        # a bare X server it sets a window property named by atom 0 (the X server then ends the
        # client). Creating them is what any desktop session has done before a host runs.
        atoms = ["WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                 "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"]
        # (setting a root window property of that name creates the atom; -noreset keeps it)
        for atom in atoms:
            run(["xprop", "-root", "-f", atom, "8s", "-set", atom, "vantrel-test"], env=self.env)
        return self.env["DISPLAY"]

    def start_jack(self):
        """jackd with the dummy backend at 48 kHz, JACK_PERIOD-frame blocks (jack-play's 4096-frame ring
        buffer runs dry with larger ones), under a unique server name; clients never start a
        server of their own."""
        require("jackd", "jack_wait")
        name = unique_name("vantrel-test")
        self.env["JACK_DEFAULT_SERVER"] = name
        self.env["JACK_NO_START_SERVER"] = "1"
        server = self.start(["jackd", "-n", name, "-r", "-d", "dummy", "-r", "48000", "-p", str(JACK_PERIOD)], "jackd")
        self.jack_server = server
        wait_until(lambda: subprocess.run(["jack_wait", "-c"], env=self.env, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, text=True).stdout.startswith("running")
                   or not server.running(), 20, "the JACK server")
        if not server.running():
            raise RuntimeError("jackd did not start:\n" + server.output())
        return name

    def jack_ports(self, connections=False):
        args = ["jack_lsp", "-c"] if connections else ["jack_lsp"]
        return subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, timeout=10).stdout

    def close(self):
        for service in reversed(self.services):
            service.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


def read_audio(path):
    """Any file sox reads, as float32 frames x channels."""
    # (sox warns about the WAV header that jack-record writes: stderr is not part of the result)
    channels = int(subprocess.run(["soxi", "-c", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  check=True, text=True, timeout=60).stdout)
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         check=True, timeout=60).stdout
    return np.frombuffer(raw, dtype=np.float32).reshape(-1, channels)


def make_test_clip(workspace, seconds=2.0, lead_in=1.0, tail=0.3):
    """The demonstration loop's first seconds as 32-bit float stereo at 48 kHz, with silence
    before (room for a host to connect its ports) and after (jack-play drops its last frames)."""
    require("sox")
    loop = workspace.path("loop.wav")
    clip = workspace.path("clip.wav")
    run([DEMO_CLIP, loop])
    run(["sox", loop, "-e", "floating-point", "-b", "32", clip, "trim", "0", str(seconds),
         "pad", str(lead_in), str(tail)])
    return clip


def play_and_record(workspace, clip, input_ports, output_ports, recording):
    """Plays a clip into a JACK client's inputs while jack-record records its outputs (each
    given as a pattern with %d for the channel: "client:out_%d"); returns the recording as
    float32 frames x channels once it holds as much after its onset as the clip does after
    its own, and a JACK period more."""
    recorder = workspace.start(["jack-record", "-p", output_ports, recording],
                               os.path.splitext(os.path.basename(recording))[0] + "-recorder")
    outputs = [output_ports % channel for channel in (1, 2)]

    def recorder_connected():
        if not recorder.running():
            raise AssertionError("jack-record stopped:\n" + recorder.output())
        connections = jack_connections(workspace)
        return all(any(peer.startswith("jack-record") for peer in connections.get(port, [])) for port in outputs)

    played = read_audio(clip)
    wanted = len(played) - onset(played) + JACK_PERIOD

    def recorded_enough():
        if not recorder.running():
            raise AssertionError("jack-record stopped:\n" + recorder.output())
        frames = read_recording_so_far(recording)
        loud = np.nonzero(np.any(np.abs(frames) > ONSET_THRESHOLD, axis=1))[0]
        return len(loud) > 0 and len(frames) - loud[0] >= wanted

    try:
        wait_until(recorder_connected, 20, "jack-record to connect")
        # jack-play resamples through libsamplerate even at equal rates: the zero-order hold
        # converter (-c 3) passes the samples through unchanged (one frame late).
        run(["jack-play", "-c", "3", clip], timeout=60, env=dict(workspace.env, JACK_PLAY_CONNECT_TO=input_ports))
        # The clip ends in silence, whose last frames are still on their way through a JACK
        # cycle and the recorder's buffer when jack-play ends.
        try:
            wait_until(recorded_enough, 10, "the recording to hold the whole clip")
        except TimeoutError as error:
            raise AssertionError(str(error))
    finally:
        recorder.stop()  # jack-record completes its file when it is stopped
    return read_audio(recording)


def read_recording_so_far(path):
    """What jack-record has written so far (32-bit float stereo WAV, the header not yet
    complete), as float32 frames x 2."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return np.zeros((0, 2), dtype=np.float32)
    start = data.find(b"data", 12)
    if start < 0:
        return np.zeros((0, 2), dtype=np.float32)
    samples = data[start + 8:]
    return np.frombuffer(samples[:len(samples) // 8 * 8], dtype=np.float32).reshape(-1, 2)


def jack_connections(workspace):
    """Every JACK port and the ports connected to it (from jack_lsp -c)."""
    connections = {}
    port = None
    for line in workspace.jack_ports(connections=True).splitlines():
        if line.startswith(" "):
            connections[port].append(line.strip())
        elif line.strip():
            port = line.strip()
            connections[port] = []
    return connections


ONSET_THRESHOLD = 1.0e-4


def onset(frames, threshold=ONSET_THRESHOLD):
    loud = np.nonzero(np.any(np.abs(frames) > threshold, axis=1))[0]
    if len(loud) == 0:
        raise AssertionError("the recording is silent")
    return int(loud[0])


def aligned_difference(reference, recording):
    """Aligns a recording that started at an arbitrary moment with the reference by their
    onsets; returns (offset, largest absolute difference over the reference's length).
    Everything before the onset must be silence in both."""
    offset = onset(recording) - onset(reference)
    if offset < 0 or offset + len(reference) > len(recording):
        raise AssertionError("the recording (%d frames, onset %d) does not hold the whole reference (%d frames, onset %d)"
                             % (len(recording), onset(recording), len(reference), onset(reference)))
    section = recording[offset:offset + len(reference)]
    return offset, float(np.max(np.abs(section.astype(np.float64) - reference.astype(np.float64))))


Comparison = collections.namedtuple("Comparison", "verdict text")  # verdict: "match", "dropout" or "mismatch"


def compare_recording(reference, recording, tolerance, period=JACK_PERIOD, most_periods=8):
    """Compares a recording with the reference, aligned by their onsets (see aligned_difference).

    "match": equal within tolerance. "dropout": it differs from some frame on, but matches
    again later, up to the end of the reference's sound, when shifted by a whole number of
    JACK periods (up to most_periods either way): a client lost or delayed a cycle, and the
    plug-in did what it should. The shifted match must hold over at least two periods of
    sound louder than the tolerance, so that silence, which matches at any shift, proves
    nothing. "mismatch": anything else."""
    offset, difference = aligned_difference(reference, recording)
    if difference <= tolerance:
        return Comparison("match", "equal within %g (largest difference %g; aligned at recording frame %d)"
                          % (tolerance, difference, offset))

    ref = reference.astype(np.float64)
    rec = recording.astype(np.float64)
    section = rec[offset:offset + len(ref)]
    first = int(np.nonzero(np.max(np.abs(section - ref), axis=1) > tolerance)[0][0])
    text = ("largest difference %g, the first beyond %g at frame %d of the reference (aligned at recording frame %d)"
            % (difference, tolerance, first, offset))

    sound = np.any(np.abs(ref) > max(10 * tolerance, ONSET_THRESHOLD), axis=1)
    least = 2 * period
    for periods in sorted((k for k in range(-most_periods, most_periods + 1) if k), key=lambda k: (abs(k), k)):
        shift = offset + periods * period
        # the reference's frames from `first` on that the shifted recording holds
        low, high = max(first, -shift), min(len(ref), len(rec) - shift)
        if high <= low or sound[high:].any():
            continue
        beyond = np.nonzero(np.max(np.abs(rec[shift + low:shift + high] - ref[low:high]), axis=1) > tolerance)[0]
        again = low + (int(beyond[-1]) + 1 if len(beyond) else 0)
        if np.count_nonzero(sound[again:high]) >= least:
            return Comparison("dropout", "%s; equal again from frame %d on, %+d JACK period(s) (%+d frames) later: "
                              "a dropout" % (text, again, periods, periods * period))
    return Comparison("mismatch", "%s; no shift by whole JACK periods (of %d frames, up to %d either way) makes it "
                      "equal again: not a dropout" % (text, period, most_periods))
