#!/usr/bin/env python3
"""A GTK 3 text field for the AT-SPI tests, as the Qt paste target is for Qt.

"--text T --select A B" fills the field and selects A..B in characters (caret at B). Prints
"ready <window id>" once focused; answers "text" with "text:<base64 of the field's text>".
"""
import base64
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401


def argument(name, count):
    if name in sys.argv:
        at = sys.argv.index(name)
        return sys.argv[at + 1:at + 1 + count]
    return None


def main():
    window = Gtk.Window(title="Gtk target")
    window.move(0, 0)
    window.set_default_size(400, 80)
    entry = Gtk.Entry()
    window.add(entry)
    text = argument("--text", 1)
    if text:
        entry.set_text(text[0])
    window.connect("destroy", Gtk.main_quit)
    window.show_all()

    def ready():
        if not window.get_realized() or not entry.is_focus():
            entry.grab_focus()
            return True
        select = argument("--select", 2)
        if select:
            entry.select_region(int(select[0]), int(select[1]))
        print("ready", window.get_window().get_xid(), flush=True)
        return False

    GLib.timeout_add(20, ready)

    def answer(source, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        if line.strip() == "text":
            print("text:" + base64.b64encode(entry.get_text().encode()).decode(), flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, answer)
    Gtk.main()


if __name__ == "__main__":
    main()
