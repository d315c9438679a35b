#!/usr/bin/python3
"""What a screen reader finds of each program's window through the accessibility bus (AT-SPI):
the tabs its layout shows and nothing of a hidden tab, and every control on show named in words
rather than by its identifier. Run inside dbus-run-session with the folder of the programs; it
starts its own X server (Xvfb -displayfd), camsim and each program, and stops them by pid."""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

BIN = sys.argv[1]
ALL = ["Data Write", "Adjust", "Debug", "CCD Defect", "RAM Display", "Menu1", "Menu2"]
LAYOUTS = {
    "camadjust": ["Menu1", "Menu2"],
    "camadjust-adjust": ["Data Write", "Adjust"],
    "camadjust-debug": ["Data Write", "Adjust", "Debug", "CCD Defect", "Menu1", "Menu2"],
    "camadjust-all": ALL,
}
# Until a copy names a file, the file panels show "Copyfname" as their caption.
CAPTIONED = {"Copyfname", "Copyfname2", "mep_copyfname"}


def wait_for(what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.05)
    return None


def start_x():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 1)
        if not chunk:
            break
        number += chunk
    os.close(read)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, tabs, by_identifier, depth=0):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None or depth > 40:
            continue
        states = child.get_state_set()
        showing = states.contains(Atspi.StateType.SHOWING)
        name = child.get_name()
        description = child.get_description()
        if child.get_role() == Atspi.Role.PAGE_TAB:
            tabs.append(name)
            if not (showing and states.contains(Atspi.StateType.VISIBLE)):
                by_identifier.append("tab %s not showing" % name)
        elif showing and description and name == description and description not in CAPTIONED:
            by_identifier.append(description)
        walk(child, tabs, by_identifier, depth + 1)


def check(program, camsim_path):
    env = dict(os.environ, CAMADJ_COM1=camsim_path, CAMADJ_COM2="/nonexistent/com2",
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    tool = subprocess.Popen([os.path.join(BIN, program)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = wait_for(lambda: application(tool.pid))
        if app is None:
            return ["%s: not on the accessibility bus" % program]
        # Linked: the page control holds the layout's tabs.
        tabs, by_identifier = [], []

        def walked():
            tabs.clear()
            by_identifier.clear()
            walk(app, tabs, by_identifier)
            return tabs == LAYOUTS[program]

        wait_for(walked, 20)
        faults = []
        if tabs != LAYOUTS[program]:
            faults.append("%s: tabs %s, expected %s" % (program, tabs, LAYOUTS[program]))
        if by_identifier:
            faults.append("%s: named by identifier: %s" % (program, ", ".join(by_identifier)))
        return faults
    finally:
        tool.terminate()
        tool.wait(10)


def main():
    server = start_x()
    camsim = subprocess.Popen([os.path.join(BIN, "camsim"), "--pty"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    faults = []
    try:
        path = camsim.stdout.readline().decode().strip()
        for program in LAYOUTS:
            faults += check(program, path)
    finally:
        camsim.terminate()
        camsim.wait(10)
        server.terminate()
        server.wait(10)
    for fault in faults:
        print(fault)
    print("accessible_tree: %s" % ("FAILED" if faults else "every layout as shown"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
