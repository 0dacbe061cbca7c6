"""Runs a command on a private Xvfb display and returns its exit code: with_display.py COMMAND [ARG...]"""

import subprocess
import sys

import hostenv

workspace = hostenv.Workspace()
try:
    workspace.start_display()
    env = dict(workspace.env, HOME=workspace.env["HOME"])
    sys.exit(subprocess.run(sys.argv[1:], env=env, timeout=600).returncode)
finally:
    workspace.close()
