#!/usr/bin/python3
"""A stand-in for the desktop's screen-saver service on the session bus: owns
org.freedesktop.ScreenSaver, answers Inhibit with a new cookie and UnInhibit with nothing,
and writes each call as a line to the file named by its argument ("Inhibit APP REASON -> 1",
"UnInhibit 1"). Prints "ready" once the name is owned."""
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>
"""

log = open(sys.argv[1], "a", buffering=1)
cookies = [0]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Inhibit":
        cookies[0] += 1
        application, reason = parameters.unpack()
        log.write("Inhibit %s %s -> %d\n" % (application, reason, cookies[0]))
        invocation.return_value(GLib.Variant("(u)", (cookies[0],)))
    else:
        (cookie,) = parameters.unpack()
        log.write("UnInhibit %d\n" % cookie)
        invocation.return_value(None)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/org/freedesktop/ScreenSaver", node.interfaces[0], on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *args: sys.exit("lost the name"))
GLib.MainLoop().run()
