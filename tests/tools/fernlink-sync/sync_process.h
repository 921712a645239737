#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernlink::test {

// One fernlink-sync process (from the build's bin folder): arguments, text on standard input and
// extra environment variables. Its standard output can be read line by line while it runs; its
// standard error is collected in a file.
class SyncProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    SyncProcess(const std::vector<std::string>& args, const std::string& input,
                const Environment& env, const std::filesystem::path& scratch);
    // Kills a process that still runs.
    ~SyncProcess();
    SyncProcess(const SyncProcess&) = delete;
    SyncProcess& operator=(const SyncProcess&) = delete;

    // The next line of standard output (without its LF); nothing once the output has ended.
    std::optional<std::string> ReadLine();
    // Sends `signal` to the running process.
    void Signal(int signal);
    // Reads the rest of the output and waits: the exit status, or 128 + the signal that ended it.
    int Wait();

    const std::string& Output() const { return output_; }  // standard output read so far
    std::string Errors() const;                            // standard error, after Wait

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::string output_;
    std::filesystem::path errFile_;
};

}  // namespace fernlink::test
