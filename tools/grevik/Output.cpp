#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>

#include "Platform.h"
#include "StorePath.h"

namespace grevik {

namespace fs = std::filesystem;

std::string finishStandardOutput() {
    errno = 0;
    std::cout.flush();
    // The stream state alone can miss a failure: the standard stream writes through stdio, whose
    // error flag is the one that stays set.
    const bool flushed = std::fflush(stdout) == 0 && std::cout.good();
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return {};
    std::string message = "cannot write standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    return message;
}

std::FILE* createUnique(const std::string& path, const char* ending, std::string& made) {
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
    made = path + suffix + ending;
    // "x": a file of that name that someone else made is never written through.
    return openFile(made, "wbx");
}

std::string replaceFile(const std::string& file, const std::string& content) {
    if (std::string refused = refusedFilePath(file, "a file to export to"); !refused.empty()) {
        return refused;
    }
    std::error_code ignored;
    fs::path target = fileName(file);
    if (fs::is_symlink(fs::symlink_status(target, ignored)))
        target = fs::canonical(target, ignored);
    if (target.empty()) return "cannot resolve the link '" + file + "'";

    std::string temporary;
    std::FILE* stream = createUnique(nameText(target), ".tmp", temporary);
    if (stream == nullptr) return "cannot create '" + temporary + "': " + std::strerror(errno);
    auto failed = [&](const std::string& what, int error) {
        fs::remove(fileName(temporary), ignored);
        return "cannot " + what + " '" + temporary + "': " + std::strerror(error);
    };
    const bool written = std::fwrite(content.data(), 1, content.size(), stream) == content.size();
    const bool flushed = std::fflush(stream) == 0;
    const int error = errno;
    if (std::fclose(stream) != 0 || !written || !flushed)
        return failed("write", error ? error : errno);
    std::error_code renamed;
    fs::rename(fileName(temporary), target, renamed);
    if (renamed) {
        fs::remove(fileName(temporary), ignored);
        return "cannot replace '" + file + "': " + renamed.message();
    }
    return {};
}

}  // namespace grevik
