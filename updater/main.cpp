#include <string>
#include <vector>

#include "updater/swaplet.h"

// swaplet <process id> <installer path>: installs a downloaded plug-in once its host has ended.
int main(int argc, char** argv) {
    return swaplet::RunSwaplet(std::vector<std::string>(argv + 1, argv + argc));
}
