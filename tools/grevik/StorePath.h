// Which paths grevik takes for the files it writes: its database and the export's file.
//
// SQLite opens whatever it is given: it blocks for ever on a FIFO, puts "-journal" files beside a
// device and reports a directory as an I/O error. The tool therefore looks at the path first.
#pragma once

#include <string>

namespace grevik {

// Empty when `path` names a regular file (through symbolic links) or a missing one in an existing
// folder; else why it is refused, naming its kind ("'x' is a FIFO, not a database file"). `wanted`
// names what the file is for ("a database file").
std::string refusedFilePath(const std::string& path, const std::string& wanted);

inline std::string refusedStorePath(const std::string& path) {
    return refusedFilePath(path, "a database file");
}

}  // namespace grevik
