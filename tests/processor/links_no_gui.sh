#!/bin/sh
# The processor core, and so the renderer and the headless tests, must load
# no GUI or desktop library: no GTK, WebKit, X11, cairo, GLib, and no
# sound-device library either (the framework's graphics code itself brings
# only FreeType and the image decoders, which AudioProcessor needs).
status=0
for binary in "$@"; do
  found=$(ldd "$binary" | awk '{ print $1 }' |
          grep -E '^lib(gtk|gdk|webkit|javascriptcore|X|xcb|cairo|pango|glib|gobject|gio|soup|asound|jack)' || true)
  if [ -n "$found" ]; then
    echo "$binary loads: $(echo $found)"
    status=1
  else
    echo "$binary: no GUI library"
  fi
done
exit $status
