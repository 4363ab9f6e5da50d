#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>
#include <vector>

#include "Platform.h"
#include "StorePath.h"

namespace grevik {

namespace fs = std::filesystem;

std::string finishStandardOutput() {
    static bool reported = false;
    // Whatever exceptions the stream is set to throw, a failure is the answer here.
    const std::ios::iostate exceptions = std::cout.exceptions();
    std::cout.exceptions(std::ios::goodbit);
    errno = 0;
    std::cout.flush();
    // Set again on a stream in a failed state, the mask would throw at once.
    std::cout.exceptions(std::cout.good() ? exceptions
                                          : exceptions & ~(std::ios::badbit | std::ios::failbit));
    // The stream state alone can miss a failure: the standard stream writes through stdio, whose
    // error flag is the one that stays set.
    const bool flushed = std::fflush(stdout) == 0 && std::cout.good();
    const int error = errno;
    if (reported || (flushed && !std::ferror(stdout))) return {};
    reported = true;
    std::string message = "cannot write standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    return message;
}

std::FILE* createUnique(const std::string& path, const char* purpose, std::string& made) {
    std::random_device random;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".grevik-%s-%lu-%08x.tmp", purpose, processId(),
                  unsigned(random()));
    made = path + suffix;
    // "x": a file of that name that someone else made is never written through.
    return openFile(made, "wbx");
}

namespace {

// The file that a name leads to, each symbolic link on the way (of a folder, of the file itself)
// followed only as refusedLink allows; an error message in `refused` when one may not or cannot
// be followed, or when the file's own link leads nowhere.
std::string followedLinks(const std::string& file, std::string& refused) {
    const fs::path given = fileName(file);
    const fs::path parts = given.relative_path();
    std::vector<fs::path> pending(parts.begin(), parts.end());
    std::reverse(pending.begin(), pending.end());  // the next part last
    fs::path resolved = given.root_path();
    bool lastWasLink = false;
    for (int links = 0; !pending.empty();) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty() || part == ".") continue;
        lastWasLink = false;
        if (part == ".." && !resolved.empty() && resolved != resolved.root_path() &&
            resolved.filename() != "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const fs::path next = resolved / part;
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(next, error))) {
            resolved = next;
            continue;
        }
        if (++links > 40) {
            refused = "cannot resolve the link '" + file + "': too many links";
            return {};
        }
        if (refused = refusedLink(nameText(next)); !refused.empty()) return {};
        const fs::path to = fs::read_symlink(next, error);
        if (error) {
            refused = "cannot resolve the link '" + file + "': " + error.message();
            return {};
        }
        if (to.is_absolute()) resolved = to.root_path();
        const fs::path relative = to.relative_path();
        const std::vector<fs::path> inner(relative.begin(), relative.end());
        pending.insert(pending.end(), inner.rbegin(), inner.rend());
        lastWasLink = true;
    }
    std::error_code error;
    // A link that leads nowhere is not followed into a new file.
    if (lastWasLink && !fs::exists(fs::symlink_status(resolved, error))) {
        refused = "cannot resolve the link '" + file + "': it leads to no file";
        return {};
    }
    return nameText(resolved);
}

// A temporary file that is removed unless it was renamed into place, also when a signal ends the
// process before.
class Temporary {
public:
    explicit Temporary(std::string name) : name_(std::move(name)) { removeOnSignal(name_); }
    ~Temporary() {
        keepOnSignal();
        if (!name_.empty()) {
            std::error_code ignored;
            fs::remove(fileName(name_), ignored);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    void renamed() {
        keepOnSignal();
        name_.clear();
    }

private:
    std::string name_;
};

}  // namespace

std::string replaceFile(const std::string& file, const std::string& content) {
    if (std::string refused = refusedFilePath(file, "a file to export to"); !refused.empty()) {
        return refused;
    }
    std::string refused;
    const std::string target = followedLinks(file, refused);
    if (!refused.empty()) return refused;
    const auto permissions = filePermissions(target);

    std::string name;
    std::FILE* stream = createUnique(target, "export", name);
    if (stream == nullptr) return "cannot create '" + name + "': " + std::strerror(errno);
    Temporary temporary(name);
    auto failed = [&](const std::string& what, int error) {
        return "cannot " + what + " '" + name + "': " + std::strerror(error);
    };
    errno = 0;
    const bool written = std::fwrite(content.data(), 1, content.size(), stream) == content.size();
    std::error_code error;
    if (written && permissions) fs::permissions(fileName(name), *permissions, error);
    const bool synced = written && !error && syncFile(stream);
    const int writeError = error ? error.value() : errno;
    if (std::fclose(stream) != 0 || !synced)
        return failed("write", writeError ? writeError : errno);
    fs::rename(fileName(name), fileName(target), error);
    if (error) return "cannot replace '" + file + "': " + error.message();
    temporary.renamed();
    if (!syncFolder(nameText(fileName(target).parent_path()))) {
        return "replaced '" + file +
               "', but its folder could not be flushed to disk: " + std::strerror(errno);
    }
    return {};
}

}  // namespace grevik
