#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>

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

std::string replaceFile(const std::string& file, const std::string& content) {
    if (std::string refused = refusedFilePath(file, "a file to export to"); !refused.empty()) {
        return refused;
    }
    std::error_code ignored;
    fs::path target = file;
    if (fs::is_symlink(fs::symlink_status(target, ignored)))
        target = fs::canonical(target, ignored);
    if (target.empty()) return "cannot resolve the link '" + file + "'";

    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random()));
    const fs::path temporary = target.string() + suffix;
    auto failed = [&](const std::string& what, int error) {
        fs::remove(temporary, ignored);
        return "cannot " + what + " '" + temporary.string() + "': " + std::strerror(error);
    };
    // "x": a file of that name that someone else made is never written through.
    std::FILE* stream = std::fopen(temporary.string().c_str(), "wbx");
    if (stream == nullptr)
        return "cannot create '" + temporary.string() + "': " + std::strerror(errno);
    const bool written = std::fwrite(content.data(), 1, content.size(), stream) == content.size();
    const bool flushed = std::fflush(stream) == 0;
    const int error = errno;
    if (std::fclose(stream) != 0 || !written || !flushed)
        return failed("write", error ? error : errno);
    std::error_code renamed;
    fs::rename(temporary, target, renamed);
    if (renamed) {
        fs::remove(temporary, ignored);
        return "cannot replace '" + file + "': " + renamed.message();
    }
    return {};
}

}  // namespace grevik
