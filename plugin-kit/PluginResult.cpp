/*
 * Guards blocking waits: await_detail::wait calls this check before it blocks, so a task body on a
 * pool thread passes through and a main-thread caller ends the process.
 */
#include "plugin-kit/PluginResult.h"

#include <QtGlobal>

#include "plugin-kit/Background.h"

namespace sorvi::pluginkit::await_detail {

void refuseMainThread(const char* function) {
    if (!background_detail::onMainThread()) return;
    qFatal("%s was called on the main thread, where it would wait for ever: the future finishes through the "
           "main thread's event loop, which this wait holds. Attach a continuation with .then(contextObject, ...) "
           "instead, or wait inside a task body.",
           function);
}

}  // namespace sorvi::pluginkit::await_detail
