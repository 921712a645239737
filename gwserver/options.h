#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gw {

// Command-line arguments split into "--name value" options and positional arguments.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> positional;

    // nullopt with *error when an option is unknown or lacks its value.
    static std::optional<Options> Parse(const std::vector<std::string>& args,
                                        const std::set<std::string>& known, std::string* error);

    std::optional<std::string> Get(const std::string& name) const {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace gw
