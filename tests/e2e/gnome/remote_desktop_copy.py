"""Copies a text on GNOME as a remote-desktop client of its own would (GNOME's wl-copy, which
mutter does not take): a session of mutter's org.gnome.Mutter.RemoteDesktop owns the clipboard
with the text as text/plain;charset=utf-8 (or a file's bytes as the MIME type given) and serves
it until another client takes the clipboard. Prints "ready" once it owns it. Written on GLib's
D-Bus, nothing of ours.

    python3 remote_desktop_copy.py TEXT
    python3 remote_desktop_copy.py --type MIME-TYPE FILE
"""
import os
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
if sys.argv[1] == "--type":
    TYPES = [sys.argv[2]]
    with open(sys.argv[3], "rb") as source:
        text = source.read()
else:
    TYPES = ["text/plain;charset=utf-8", "text/plain"]
    text = sys.argv[1].encode()
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
loop = GLib.MainLoop()


def call(path, interface, method, parameters, reply_type=None):
    return bus.call_sync(NAME, path, interface, method, parameters,
                         GLib.VariantType(reply_type) if reply_type else None,
                         Gio.DBusCallFlags.NONE, 2000, None)


def on_signal(connection, sender, path, interface, signal, parameters):
    if signal == "SelectionTransfer":
        mime_type, serial = parameters.unpack()
        reply, fds = bus.call_with_unix_fd_list_sync(
            NAME, path, SESSION, "SelectionWrite", GLib.Variant("(u)", (serial,)),
            GLib.VariantType("(h)"), Gio.DBusCallFlags.NONE, 2000, None, None)
        fd = fds.get(reply.unpack()[0])
        os.write(fd, text if mime_type in TYPES else b"")
        os.close(fd)
        call(path, SESSION, "SelectionWriteDone", GLib.Variant("(ub)", (serial, True)))
    elif signal == "SelectionOwnerChanged":
        if not parameters.unpack()[0].get("session-is-owner", False):
            loop.quit()
    elif signal == "Closed":
        loop.quit()


session = call("/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession", None, "(o)").unpack()[0]
bus.signal_subscribe(NAME, SESSION, None, session, None, Gio.DBusSignalFlags.NONE, on_signal)
call(session, SESSION, "EnableClipboard",
     GLib.Variant("(a{sv})", ({"mime-types": GLib.Variant("as", TYPES)},)))
print("ready", flush=True)
loop.run()
