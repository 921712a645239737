#include "tools/cli/standard_options.h"

#include <cstdio>
#include <string>

namespace fl::cli {

std::string_view ProjectVersion() {
    return FL_PROJECT_VERSION;
}

std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program,
                                        std::string_view usage) {
    if (argc != 2) return std::nullopt;
    const std::string_view arg = argv[1];
    if (arg == "--version") {
        std::printf("%.*s (Fernlink) %.*s\n", static_cast<int>(program.size()), program.data(),
                    static_cast<int>(ProjectVersion().size()), ProjectVersion().data());
        return 0;
    }
    if (arg == "-h" || arg == "--help" || arg == "help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace fl::cli
