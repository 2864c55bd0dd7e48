"""A remote-desktop service that refuses every session, as mutter does for programs it does not
let in: owns org.gnome.Mutter.RemoteDesktop on the session bus, answers CreateSession with
AccessDenied, prints "ready" once it owns the name. No real program refuses here (mutter 43 lets
every client in), so this stands in for one."""
from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.gnome.Mutter.RemoteDesktop">
    <method name="CreateSession"><arg type="o" direction="out"/></method>
  </interface>
</node>"""


def refuse(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied",
                                 "Session creation inhibited")


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/gnome/Mutter/RemoteDesktop",
                    Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0], refuse, None, None)
Gio.bus_own_name_on_connection(bus, "org.gnome.Mutter.RemoteDesktop",
                               Gio.BusNameOwnerFlags.NONE, lambda *_: print("ready", flush=True),
                               None)
GLib.MainLoop().run()
