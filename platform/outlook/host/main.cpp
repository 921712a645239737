// outlook-host: the headless mail client, driven by a script.
//   outlook-host --headless --root DIR --script FILE [--version X.Y]
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/outlook/host/script.h"

namespace {

int Usage() {
    std::cerr << "usage: outlook-host --headless --root DIR --script FILE [--version X.Y]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::string root;
    std::string script;
    std::string version;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--root") {
            if (!value(root)) return Usage();
        } else if (arg == "--script") {
            if (!value(script)) return Usage();
        } else if (arg == "--version") {
            if (!value(version)) return Usage();
        } else {
            return Usage();
        }
    }
    if (!headless) {
        std::cerr << "outlook-host: only --headless is available in this build\n";
        return 2;
    }
    if (root.empty() || script.empty()) return Usage();

    std::ifstream in(script);
    if (!in) {
        std::cerr << "outlook-host: cannot read " << script << "\n";
        return 1;
    }
    outlook::Host host(root);
    if (!version.empty()) {
        if (auto status = host.SetOutlookVersion(version); !status.ok()) {
            std::cerr << "outlook-host: " << status.error << "\n";
            return 1;
        }
    }
    if (auto error = outlook::RunScript(host, in, std::cout)) {
        std::cout.flush();
        std::cerr << "outlook-host: " << script << ":" << error->line << ": " << error->message
                  << "\n";
        return 1;
    }
    return 0;
}
