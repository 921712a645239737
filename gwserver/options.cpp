#include "gwserver/options.h"

namespace gw {

std::optional<Options> Options::Parse(const std::vector<std::string>& args,
                                      const std::set<std::string>& known, std::string* error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2);
            if (!known.count(name)) {
                *error = "unknown option " + a;
                return std::nullopt;
            }
            if (i + 1 >= args.size()) {
                *error = "option " + a + " needs a value";
                return std::nullopt;
            }
            o.values[name] = args[++i];
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

}  // namespace gw
