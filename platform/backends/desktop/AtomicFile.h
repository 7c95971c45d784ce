#pragma once
// Whole-file writes that a kill or a power cut never leaves half done: the text goes to a
// temporary file beside the target, is flushed to the disk, and then replaces the target in
// one rename. Readers see either the old file or the new one.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Writes `text` to `path` atomically (mode 0600). On failure returns false, leaves the old
// file as it was, removes the temporary file and puts the reason in `error`.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr);

// The whole file, or nullopt when it does not exist or cannot be read (reason in `error`;
// empty when the file is simply absent).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace platform
