#pragma once

#include <string_view>
#include <vector>

namespace sorvi::window {

// Runs the Sorvi application: migrates old settings before anything reads one, makes the
// kit's shared settings and the application model, opens the main window and returns the exit
// status when the last window closes. `arguments` is argv as given (argv[0] first); Qt's own
// options are honoured. With "--automation" the window also obeys a small command language on
// standard input (see AutomationDriver) and reports its first frame on standard output; the
// end-to-end test and the start-up benchmark use it.
[[nodiscard]] int runApplication(int& argc, char** argv);

}  // namespace sorvi::window
