#!/usr/bin/python3
"""Exits 0 when a focused element of the application with process id argv[1] reports a
selection through AT-SPI: an application's accessible tree can lag behind its window for a
moment after it has loaded a document, and a test waits for it with this before its first read.
A peer of the programs' own accessibility code, written against the GObject bindings."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def focused_elements(window):
    states = Atspi.StateSet.new([Atspi.StateType.FOCUSED])
    rule = Atspi.MatchRule.new(states, Atspi.CollectionMatchType.ALL, {},
                               Atspi.CollectionMatchType.ALL, [],
                               Atspi.CollectionMatchType.ALL, [],
                               Atspi.CollectionMatchType.ALL, False)
    return Atspi.Collection.get_matches(window, rule, Atspi.CollectionSortOrder.CANONICAL, 8, True)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        for window_index in range(application.get_child_count()):
            for element in focused_elements(application.get_child_at_index(window_index)):
                if "Text" in element.get_interfaces() and Atspi.Text.get_n_selections(element) > 0:
                    return 0
    return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # the tree is still changing: not ready
        sys.exit(1)
