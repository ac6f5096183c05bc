// The hourglass: the pointer shows the wait cursor while long work runs on the GUI thread (loading,
// saving, pasting, inserting, sorting, filling). Scopes nest; the outermost one restores the
// pointer when it ends, also when the work raises. Without a GUI application nothing is shown.
#pragma once

class hxWaitCursor {
public:
  hxWaitCursor();
  ~hxWaitCursor();
  hxWaitCursor(const hxWaitCursor&) = delete;
  hxWaitCursor& operator=(const hxWaitCursor&) = delete;

  // How many scopes are open now (on the GUI thread).
  static int Depth();

private:
  bool FShown = false;
};
