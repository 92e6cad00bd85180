#pragma once

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QObject;
class QQmlEngine;

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::window {

// Runs the Sorvi application: migrates old settings before anything reads one, makes the
// kit's shared settings and the application model, opens the main window and returns the exit
// status when the last window closes. `arguments` is argv as given (argv[0] first); Qt's own
// options are honoured. With "--automation" the window also obeys a small command language on
// standard input (see AutomationDriver) and reports its first frame on standard output; the
// end-to-end test and the start-up benchmark use it.
[[nodiscard]] int runApplication(int& argc, char** argv);

// The settings store of the running user ($XDG_CONFIG_HOME/Sorvi/settings.json), or null (with
// a message on standard error) when there is no home folder to find it by.
[[nodiscard]] std::shared_ptr<platform::SettingsStore> standardSettingsStore();

// Opens the main window over the model `makeModel` gives (made with the window's engine, owned
// by the caller or the engine) and runs the event loop until the window closes. Needs a
// QApplication and the kit's services. With `automation` the window obeys standard input.
// `overviewPageModel` is the overview page's model, or null to show the overview's placeholder.
[[nodiscard]] int runMainWindow(const std::function<QObject*(QQmlEngine&)>& makeModel, QElapsedTimer startedAt,
                                bool automation, QObject* overviewPageModel = nullptr);

}  // namespace sorvi::window
