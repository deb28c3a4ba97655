#!/usr/bin/python3
"""Reads the running program's accessible tree over AT-SPI, as a screen reader does, and
checks the drive box, the status bar, the focus states of the tree's and the list's entries
and the font chooser's style list. Keys go to the program through xdotool. Prints one FAIL
line per fault and exits 1 when there is any."""
import subprocess
import sys
import time

import pyatspi

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", name], check=True)
        time.sleep(0.25)


def application(name):
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def focused_entries(view):
    """The names of the view's entries that report the focused state."""
    names = []
    for i in range(view.childCount):
        child = view.getChildAtIndex(i)
        if child is not None and child.getRoleName() != "table column header" and focused(child):
            names.append(child.name)
    return names


current_folder = sys.argv[1]  # the name of the folder the program was started in
app = application("ondrivel")
if app is None:
    print("FAIL: the program did not appear on the accessibility bus", file=sys.stderr)
    sys.exit(1)
frame = app.getChildAtIndex(0)

# The drive box: named by its purpose, the entry shown as its value (its text).
box = find(frame, "combo box")
if box is None:
    fail("no combo box")
else:
    if box.name != "Drive":
        fail("the drive box is named %r" % box.name)
    try:
        text = box.queryText()
        value = text.getText(0, text.characterCount)
    except NotImplementedError:
        value = None
    if value is None or not value.startswith("/"):
        fail("the drive box's value is %r" % value)

# No object of an unknown role, and the status bar has no unnamed child.
for node in walk(frame):
    if node.getRoleName() == "unknown":
        fail("an object of role 'unknown' named %r under %r" % (node.name, node.parent.name))
bar = find(frame, "status bar")
if bar is None or bar.childCount != 0:
    fail("the status bar has %s children" % (bar.childCount if bar else "no bar, no"))

tree = find(frame, "tree", "Folders")
files = find(frame, "list", "Files")
if tree is None or files is None:
    fail("no folder tree or file list")
else:
    # Tab order: the view, the tree, About ... Exit, the list, the drive box.
    key("Tab")
    if not focused(tree) or focused_entries(tree) != [current_folder]:
        fail("with the focus in the tree, the focused entries are %r" % focused_entries(tree))
    key("Tab")
    if focused_entries(tree):
        fail("the tree's entries %r stay focused after Tab" % focused_entries(tree))
    key("Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Down")
    selected = [files.getChildAtIndex(i).name for i in range(files.childCount)
                if files.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]
    if not focused(files) or len(selected) != 1 or focused_entries(files) != selected:
        fail("with the focus in the list, the focused entries are %r, the selected %r"
             % (focused_entries(files), selected))
    key("Tab")
    if focused_entries(files):
        fail("the list's entries %r stay focused after Tab" % focused_entries(files))
    if not focused(box):
        fail("Tab from the list did not reach the drive box")

# The font chooser's style list, named for what it holds.
button = find(frame, "push button", "Font Settings")
button.queryAction().doAction(0)
dialog = None
for _ in range(50):
    dialog = next((w for w in app if w is not None and w.name == "Font"), None)
    if dialog is not None:
        break
    time.sleep(0.1)
if dialog is None:
    fail("the font dialog did not open: windows %r" % [w.name for w in app])
else:
    styles = find(dialog, "list", "Font style")
    if styles is None:
        fail("the font dialog has no list named 'Font style': lists %r"
             % [n.name for n in walk(dialog) if n.getRoleName() == "list"])
    key("Escape")

sys.exit(1 if failures else 0)
