// How grevik makes sure that what it writes arrived.
#pragma once

#include <cstdio>
#include <string>

namespace grevik {

// Flushes standard output; empty when everything written to it so far arrived, else why not.
std::string finishStandardOutput();

// Makes a new file for writing under a name of its own: `path` followed by a random part and
// `ending`, never a file that is there already. Sets `made` to its name; null when it cannot be
// made, with errno saying why.
std::FILE* createUnique(const std::string& path, const char* ending, std::string& made);

// Replaces `file` with `content` as a whole: the text goes to a new file beside it (beside the
// target of a symbolic link) that is renamed over `file` once it is completely written, so a
// failure leaves `file` as it was and no partial copy behind. Empty on success, else why it failed.
std::string replaceFile(const std::string& file, const std::string& content);

}  // namespace grevik
