"""The release packages that make package writes (scripts/package.sh), checked without
touching the machine: the tarball unpacked and its install.sh run into temporary folders
and out again; the Debian package unpacked with dpkg-deb, its control file read and its
bundles loaded from there by the LV2 tools and by JUCE's VST3 host.

Run from ctest, which builds the packages first (Package.Build) into VANTREL_PACKAGE_DIR."""

import filecmp
import glob
import gzip
import os
import re
import stat
import subprocess
import tarfile
import unittest

import hostenv
from hostenv import LV2_URI, VERSION, run

PACKAGE_DIR = os.environ["VANTREL_PACKAGE_DIR"]
MAINTAINER = "Orlind LLC <support@orlind.example>"


def only(pattern):
    found = glob.glob(os.path.join(PACKAGE_DIR, pattern))
    if len(found) != 1:
        raise AssertionError("expected one %s in %s, found %s" % (pattern, PACKAGE_DIR, found))
    return found[0]


def manual_images():
    """The pictures docs/manual.md shows (local links to .png files), relative to docs/."""
    with open(os.path.join(hostenv.SOURCE_DIR, "docs", "manual.md")) as f:
        links = re.findall(r'(?:\]\(|src=")([^")# ]+\.png)', f.read())
    return sorted({link for link in links if "://" not in link and not link.startswith("/")})


def elf_files(root):
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        hostenv.require("lv2ls", "lv2info")
        cls.ws = hostenv.Workspace()

    @classmethod
    def tearDownClass(cls):
        cls.ws.close()

    def assert_documents(self, folder):
        """LICENSE, CHANGELOG.md (when the tree has one) and the manual with every picture it shows."""
        names = ["LICENSE", "CHANGELOG.md", os.path.join("docs", "manual.md")]
        names += [os.path.join("docs", image) for image in manual_images()]
        for name in names:
            if name == "CHANGELOG.md" and not os.path.exists(os.path.join(hostenv.SOURCE_DIR, name)):
                continue
            packed = os.path.join(folder, name)
            self.assertTrue(os.path.isfile(packed), "%s is not in %s" % (name, folder))
            self.assertTrue(filecmp.cmp(packed, os.path.join(hostenv.SOURCE_DIR, name), shallow=False), name)

    def assert_stripped(self, root):
        """Stripped as Debian does it: no symbol table, no .comment section."""
        elves = list(elf_files(root))
        self.assertEqual(len(elves), 4, elves)  # two plug-ins, two programs
        for path in elves:
            sections = run(["readelf", "-S", "-W", path])
            for section in (".symtab", ".comment"):
                self.assertNotIn(" %s " % section, sections, "%s keeps %s" % (path, section))

    def assert_lv2_loads(self, lv2_dir):
        env = dict(self.ws.env, LV2_PATH=lv2_dir)
        self.assertEqual(run(["lv2ls"], env=env).split(), [LV2_URI])
        info = run(["lv2info", LV2_URI], env=dict(env, LV2_PATH=lv2_dir + ":" + hostenv.lv2_system_dir()))
        self.assertRegex(info, r"\n\tName:\s+Vantrel\n")
        self.assertIn(os.path.join(lv2_dir, "Vantrel.lv2", "libVantrel.so"), info)


class TarballTest(PackageTest):
    def setUp(self):
        self.tarball = only("vantrel-%s-linux-*.tar.gz" % VERSION)
        self.top = os.path.basename(self.tarball)[:-len(".tar.gz")]

    def unpack(self, name):
        folder = self.ws.path(name)
        os.makedirs(folder)
        with tarfile.open(self.tarball) as archive:
            archive.extractall(folder)
        return os.path.join(folder, self.top)

    def test_one_folder_with_the_files_and_fixed_owners_and_times(self):
        with tarfile.open(self.tarball) as archive:
            members = archive.getmembers()
        self.assertEqual({m.name.split("/")[0] for m in members}, {self.top})
        self.assertEqual({(m.uid, m.gid) for m in members}, {(0, 0)})
        self.assertEqual(len({m.mtime for m in members}), 1)

        unpacked = self.unpack("look")
        expected = {"install.sh", "README", "LICENSE", "docs", "bin", "Vantrel.vst3", "Vantrel.lv2"}
        if os.path.exists(os.path.join(hostenv.SOURCE_DIR, "CHANGELOG.md")):
            expected.add("CHANGELOG.md")
        self.assertEqual(set(os.listdir(unpacked)), expected)
        self.assertEqual(sorted(os.listdir(os.path.join(unpacked, "bin"))), ["vantrel", "vantrel-render"])
        self.assertTrue(filecmp.cmp(os.path.join(unpacked, "install.sh"),
                                    os.path.join(hostenv.SOURCE_DIR, "scripts", "install.sh"), shallow=False))
        self.assertTrue(os.stat(os.path.join(unpacked, "install.sh")).st_mode & stat.S_IXUSR)
        self.assert_documents(unpacked)
        self.assert_stripped(unpacked)
        with open(os.path.join(unpacked, "README")) as f:
            readme = f.read()
        for text in ("./install.sh", "sudo ./install.sh --system", "--prefix DIR", "--uninstall",
                     "support@orlind.example", VERSION):
            self.assertIn(text, readme)

    def test_install_and_uninstall_for_a_user_and_into_a_prefix(self):
        unpacked = self.unpack("release")
        home = self.ws.path("home-of-user")
        prefix = self.ws.path("prefix")
        # (name, install.sh's options, HOME, folder that must be as before afterwards, vst3, lv2, bin, doc)
        cases = [
            ("user", [], home, home, os.path.join(home, ".vst3"), os.path.join(home, ".lv2"),
             os.path.join(home, ".local", "bin"), os.path.join(home, ".local", "share", "doc", "vantrel")),
            ("prefix", ["--prefix", prefix], home, prefix, os.path.join(prefix, "lib", "vst3"),
             os.path.join(prefix, "lib", "lv2"), os.path.join(prefix, "bin"),
             os.path.join(prefix, "share", "doc", "vantrel")),
        ]
        # Something of the user's and of other packages that must survive, and the Standalone
        # app's own settings, which uninstalling keeps and names.
        settings = os.path.join(home, ".config", "Vantrel.settings")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n")
        os.makedirs(os.path.join(prefix, "lib", "lv2", "Other.lv2"))
        with open(os.path.join(prefix, "lib", "lv2", "Other.lv2", "manifest.ttl"), "w") as f:
            f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n")

        for name, options, home_dir, root, vst3, lv2, bin_dir, doc in cases:
            with self.subTest(name):
                env = dict(self.ws.env, HOME=home_dir)
                before = hostenv.tree(root)
                run([os.path.join(unpacked, "install.sh")] + options, env=env)

                self.assertTrue(os.path.isfile(hostenv.vst3_module(os.path.join(vst3, "Vantrel.vst3"))))
                self.assert_lv2_loads(lv2)
                for program in ("vantrel", "vantrel-render"):
                    self.assertTrue(filecmp.cmp(os.path.join(bin_dir, program), os.path.join(unpacked, "bin", program),
                                                shallow=False), program)
                self.assertIn("Usage: vantrel-render", run([os.path.join(bin_dir, "vantrel-render"), "--help"]))
                self.assert_documents(doc)

                output = run([os.path.join(unpacked, "install.sh"), "--uninstall"] + options, env=env)
                self.assertEqual(hostenv.tree(root), before)
                self.assertIn("rm '%s'" % settings, output)


class DebianPackageTest(PackageTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.arch = run(["dpkg", "--print-architecture"]).strip()
        cls.deb = only("vantrel_%s_%s.deb" % (VERSION, cls.arch))
        cls.root = cls.ws.path("unpacked")
        run(["dpkg-deb", "-x", cls.deb, cls.root])

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).strip()

    def test_control_file(self):
        self.assertEqual(self.field("Package"), "vantrel")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), self.arch)
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        self.assertEqual(self.field("Section"), "sound")
        self.assertEqual(self.field("Priority"), "optional")
        self.assertEqual(self.field("Homepage"), "https://orlind.example")
        self.assertRegex(self.field("Description"), r"^\S.{10,79}\n( \S.{0,79}\n)+ \S.{0,79}$")

        depends = [d.strip().split()[0] for d in re.split(r"[,|]", self.field("Depends"))]
        self.assertIn("libc6", depends)
        self.assertIn("libstdc++6", depends)
        self.assertEqual([d for d in depends if d.endswith("-dev")], [])

        # Installed-Size in KiB: what the files take, give or take the rounding per file and folder.
        size = sum(os.path.getsize(os.path.join(folder, name)) for folder, _, files in os.walk(self.root)
                   for name in files)
        self.assertAlmostEqual(int(self.field("Installed-Size")), size / 1024, delta=size / 1024 * 0.01 + 64)

    def test_contents_where_debian_wants_them(self):
        listing = run(["dpkg-deb", "-c", self.deb]).splitlines()
        self.assertEqual({line.split()[1] for line in listing}, {"root/root"})
        files = sorted(os.path.relpath(os.path.join(folder, name), self.root)
                       for folder, _, names in os.walk(self.root) for name in names)
        allowed = re.compile(r"^usr/(lib/vst3/Vantrel\.vst3/|lib/lv2/Vantrel\.lv2/|bin/vantrel(-render)?$|"
                             r"share/doc/vantrel/)")
        self.assertEqual([f for f in files if not allowed.match(f)], [])
        self.assertTrue(os.path.isfile(hostenv.vst3_module(os.path.join(self.root, "usr", "lib", "vst3", "Vantrel.vst3"))))
        for program in ("vantrel", "vantrel-render"):
            self.assertTrue(os.stat(os.path.join(self.root, "usr", "bin", program)).st_mode & stat.S_IXOTH, program)
        self.assertIn("Usage: vantrel-render", run([os.path.join(self.root, "usr", "bin", "vantrel-render"), "--help"]))
        self.assert_stripped(os.path.join(self.root, "usr"))

    def test_documents(self):
        doc = os.path.join(self.root, "usr", "share", "doc", "vantrel")
        with open(os.path.join(doc, "copyright")) as f:
            copyright_file = f.read()
        self.assertTrue(copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nLicense: GPL-3+\n", copyright_file)
        self.assertIn("/usr/share/common-licenses/GPL-3", copyright_file)
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("vantrel (%s) " % VERSION))

        for name in ["manual.md"] + manual_images():
            self.assertTrue(filecmp.cmp(os.path.join(doc, name), os.path.join(hostenv.SOURCE_DIR, "docs", name),
                                        shallow=False), name)

    def test_lv2_tools_load_the_unpacked_bundle(self):
        self.assert_lv2_loads(os.path.join(self.root, "usr", "lib", "lv2"))

    def test_juce_vst3_host_loads_the_unpacked_bundle(self):
        env = dict(self.ws.env,
                   VANTREL_VST3_BUNDLE=os.path.join(self.root, "usr", "lib", "vst3", "Vantrel.vst3"),
                   VANTREL_RENDER=os.path.join(self.root, "usr", "bin", "vantrel-render"),
                   LV2_PATH=os.path.join(self.root, "usr", "lib", "lv2"))
        with_display = os.path.join(hostenv.SOURCE_DIR, "tests", "hosts", "with_display.py")
        result = subprocess.run(["/usr/bin/python3", with_display, os.environ["VANTREL_HOSTS_JUCE_TESTS"],
                                 "--gtest_filter=Vst3Host.*"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertRegex(result.stdout, r"\[  PASSED  \] \d+ tests?\.")


if __name__ == "__main__":
    unittest.main()
