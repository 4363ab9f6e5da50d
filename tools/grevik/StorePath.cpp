#include "StorePath.h"

#include <filesystem>
#include <system_error>

#include "Platform.h"

namespace grevik {

namespace fs = std::filesystem;

namespace {

// Paths are quoted whole: the system bounds their length, and a cut one would not say which file.
std::string quotedPath(const std::string& path) { return "'" + path + "'"; }

const char* kindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a regular file";
    }
}

}  // namespace

std::string refusedFilePath(const std::string& path, const std::string& wanted) {
    const std::string name = quotedPath(path);
    const char last = path.empty() ? '\0' : path.back();
    if (last == '/' || last == char(fs::path::preferred_separator)) {
        return name + " ends in a separator, so it names a folder, not " + wanted;
    }
    std::error_code error;
    const fs::file_status status = fs::status(fileName(path), error);
    if (status.type() == fs::file_type::regular) return {};
    if (status.type() == fs::file_type::not_found) {
        const fs::path folder = fs::absolute(fileName(path), error).parent_path();
        if (error) return {};  // SQLite reports what it finds
        const fs::file_type kind = fs::status(folder, error).type();
        if (kind == fs::file_type::directory || kind == fs::file_type::none) return {};
        if (kind == fs::file_type::not_found) {
            return name + " is in a folder that does not exist (" + quotedPath(nameText(folder)) +
                   ")";
        }
        return name + " is in " + quotedPath(nameText(folder)) + ", which is not a folder";
    }
    // A status that cannot be read (no permission on a folder, say) is SQLite's to report.
    if (status.type() == fs::file_type::none || status.type() == fs::file_type::unknown) return {};
    const std::string kind = kindOf(status.type());
    if (kind.starts_with("not")) return name + " is " + kind;
    return name + " is " + kind + ", not " + wanted;
}

}  // namespace grevik
