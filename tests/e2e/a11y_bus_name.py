#!/usr/bin/python3
"""Owns org.a11y.Bus on the session bus it is started on and answers GetAddress with the given
accessibility bus, so that programs on a private session bus report to the test's accessibility tree.

Qt looks for that name on its session bus; its other ways to the address (AT_SPI_BUS_ADDRESS, the X
root window's AT_SPI_BUS) are read before its bridge listens, and the bridge never registers.
Prints "ready" once the name is owned; runs until terminated.

    a11y_bus_name.py ADDRESS
"""

import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.a11y.Bus"><method name="GetAddress">
<arg type="s" name="address" direction="out"/></method></interface></node>"""


def main():
    address = sys.argv[1]
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(_bus, _sender, _path, _interface, method, _params, invocation):
        if method == "GetAddress":
            invocation.return_value(GLib.Variant("(s)", (address,)))

    bus.register_object("/org/a11y/bus", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)

    def owned(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, owned, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
