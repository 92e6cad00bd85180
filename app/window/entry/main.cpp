/*
 * Process entry: runApplication() does the work and supplies the exit code.
 */
#include "app/window/entry/ApplicationEntry.h"

int main(int argc, char** argv) {
    return sorvi::window::runApplication(argc, argv);
}
