// The command line: the input is the arguments, separated by NUL bytes. Run with
// -close_fd_mask=3: the parser prints its help and errors.
#include <vector>

#include "FuzzSupport.h"
#include "app/desktop/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (!cur.empty()) args.push_back(std::move(cur));
    if (args.size() > 64) return 0;
    const ParseOutcome out = ParseCommandLine(args);
    FUZZ_CHECK(out.exitCode == -1 || out.exitCode == 0 || out.exitCode == 2);
    if (out.exitCode == -1) {
        FUZZ_CHECK(out.options.from >= 1 && out.options.from <= out.options.to);
    }
    return 0;
}
