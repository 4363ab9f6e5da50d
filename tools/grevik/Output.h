// How grevik makes sure that what it writes arrived.
#pragma once

#include <cstdio>
#include <string>

namespace grevik {

// Flushes standard output; empty when everything written to it so far arrived, else why not
// (once: a failure already reported gives empty).
std::string finishStandardOutput();

// Makes a new file for writing under a name of its own beside `path`, which says whose it is and
// what for: `path`.grevik-`purpose`-PID-RANDOM.tmp, never a file that is there already. Sets
// `made` to its name; null when it cannot be made, with errno saying why.
std::FILE* createUnique(const std::string& path, const char* purpose, std::string& made);

// Replaces `file` with `content` as a whole: the text goes to a new file beside it that is
// flushed to disk and then renamed over `file`, and the folder is flushed after the rename, so a
// failure or a crash leaves `file` as it was or whole, never partial. The new file is removed on a
// failure and when SIGINT, SIGTERM or SIGHUP ends the process meanwhile. A replaced file keeps its
// permissions; a new one gets the usual ones under the umask. A symbolic link is followed to the
// file it names (which is replaced), but only as refusedLink allows. Empty on success, else why
// it failed.
std::string replaceFile(const std::string& file, const std::string& content);

}  // namespace grevik
