#include <cstdlib>
#include <string_view>
#include <vector>

#include "worker/src/worker/WorkerMain.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv, argv + argc);
    // _Exit: the detached control reader may still be blocked on standard input; nothing is
    // buffered (every line was written with write()), so no destructor needs to run.
    std::_Exit(sorvi::worker::runWorker(arguments));
}
