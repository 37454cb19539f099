#pragma once

// Whether the running window system shows translucent windows: a window's opacity and
// see-through pixels. On X11 that takes a compositing manager, asked for each time, since one
// may start or stop while the program runs; Windows and macOS always compose their windows.
// Other platforms (offscreen, Wayland, which has no window opacity) answer no.
bool translucentWindowsAvailable();
