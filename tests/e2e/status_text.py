#!/usr/bin/python3
"""Prints the running program's status bar as a screen reader reads it over AT-SPI (its
name: the text of its panels), or nothing when the program or its bar is not found."""
import time

import pyatspi


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


for _ in range(100):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "ondrivel":
            for node in walk(app):
                if node.getRoleName() == "status bar":
                    print(node.name)
                    raise SystemExit(0)
    time.sleep(0.1)
