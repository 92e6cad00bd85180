#pragma once

class QQuickWindow;

namespace sorvi::kit {

// Whether a sheet or dialog is attached to the window: an open modal popup (any Qt Quick
// Controls Popup or Dialog with `modal` set), or a visible item that declares itself a sheet
// with `readonly property bool kitModalSheet: true` (the kit's and the pages' sheet bases do).
// While one is, the window's own keyboard helpers (review lists, card grids) leave every key
// to the sheet. Walks the window's objects; meant for a key press, not for a binding. Main thread.
[[nodiscard]] bool windowHasModalSheet(const QQuickWindow& window);

// Answers every open sheet of the window as Escape does, with its cancel (never its confirm):
// the application quits with no question left open. A sheet that cannot be cancelled (a task's
// progress while it cannot stop) is left as it is. Returns how many sheets were asked. Main
// thread.
int cancelOpenSheets(const QQuickWindow& window);

}  // namespace sorvi::kit
