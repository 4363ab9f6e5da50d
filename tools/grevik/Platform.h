// What differs between the systems the tool runs on: how it receives its arguments and its
// environment, how it names files, how it writes bytes and makes them durable, what it knows of a
// file's identity and owner, and which signals end it.
//
// The tool holds every text it is given as its own bytes on POSIX and as UTF-8 on Windows, where
// the narrow command line would lose whatever the ANSI code page lacks. These helpers keep no
// state, but for the one file that removeOnSignal names; call setBinaryStreams once at start,
// before any output. Everything here runs on the tool's one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace grevik {

// The program's arguments, argv[0] included.
std::vector<std::string> arguments(int argc, char** argv);

// The value of an environment variable, if it is set.
std::optional<std::string> environment(const char* name);

// Standard input and output carry bytes, never text with CRLF line ends.
void setBinaryStreams();

// A file name of the tool's and back.
std::filesystem::path fileName(const std::string& name);
std::string nameText(const std::filesystem::path& path);

// std::fopen for a file name of the tool's.
std::FILE* openFile(const std::string& name, const char* mode);

// A name as the library's narrow functions take it (in the system's code page on Windows).
std::string systemName(const std::string& name);

// Which file a name leads to (through links): the same for every name of one file, another for a
// file put in its place. Nothing when no file is there or its status cannot be read.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& name);

// Empty when the symbolic link `link` may be followed, else why not. In a folder that is sticky
// and that every user may write (/tmp, a shared drop folder), a link is followed only when the
// user or the folder's owner owns it, the rule by which Linux protects such folders: anyone can
// plant a link there that leads to a file of yours. Windows has no such folders.
std::string refusedLink(const std::string& link);

// The permission bits of an existing file, to give its replacement; nothing when none is there.
std::optional<std::filesystem::perms> filePermissions(const std::string& name);

// Writes what `stream` holds through to the disk; false with errno set when that fails.
bool syncFile(std::FILE* stream);
// Makes the names in `folder` (a rename into it) durable; false with errno set when that fails.
// A system or file system that cannot sync a folder counts as success.
bool syncFolder(const std::string& folder);

// While it is set (until keepOnSignal, which puts the signals' handling back as it was), the file
// `name` is removed when SIGINT, SIGTERM or SIGHUP ends the process, and a write past the
// file-size limit fails (EFBIG) instead of ending it. A signal that the process ignores stays
// ignored; a name too long for the handler's buffer is not removed by it.
void removeOnSignal(const std::string& name);
void keepOnSignal();

// This process's identifier, for names that say whose a file is.
unsigned long processId();

}  // namespace grevik
