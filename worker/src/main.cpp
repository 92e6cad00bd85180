#include <string_view>
#include <vector>

#include "worker/src/worker/WorkerMain.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv, argv + argc);
    return sorvi::worker::runWorker(arguments);
}
