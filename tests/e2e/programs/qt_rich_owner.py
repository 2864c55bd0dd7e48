#!/usr/bin/python3
"""A Qt application that copies a text, its HTML and a PNG image at once, as a rich editor or a
browser does, and exits as soon as another program takes the clipboard.

    qt_rich_owner.py TEXT HTML_FILE PNG_FILE

It shows a small window and prints "active" once the window has the focus; a key pressed in
the window copies (as a user's copy shortcut would: a Wayland compositor takes a selection only
with the serial of a recent input event) and prints "ready". Runs on X11 (xcb) and on Wayland
(Qt's wayland platform), as QT_QPA_PLATFORM says.
"""
import sys

from PyQt5.QtCore import QMimeData, Qt
from PyQt5.QtGui import QGuiApplication
from PyQt5.QtWidgets import QApplication, QWidget


def main():
    text, html_file, png_file = sys.argv[1:4]
    app = QApplication(sys.argv[:1])
    clipboard = QGuiApplication.clipboard()
    with open(html_file, "rb") as f:
        html = f.read()
    with open(png_file, "rb") as f:
        png = f.read()
    state = {"copied": False}

    # A new one for each copy: the clipboard takes the one it is given and deletes it later.
    def content():
        data = QMimeData()
        data.setText(text)
        data.setData("text/html", html)
        data.setData("image/png", png)
        return data

    def changed():
        # Our own copy is announced too; only losing the clipboard ends us.
        if state["copied"] and not clipboard.ownsClipboard():
            app.quit()

    def activated(application_state):
        if application_state == Qt.ApplicationActive:
            print("active", flush=True)

    class Window(QWidget):
        def keyPressEvent(self, event):
            clipboard.setMimeData(content())
            state["copied"] = True
            print("ready", flush=True)

    clipboard.dataChanged.connect(changed)
    app.applicationStateChanged.connect(activated)
    window = Window()
    window.setWindowTitle("qt-rich-owner")
    window.resize(120, 60)
    window.show()
    sys.exit(app.exec_())


if __name__ == "__main__":
    main()
