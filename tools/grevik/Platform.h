// What differs between the systems the tool runs on: how it receives its arguments and its
// environment, how it names files, and how it writes bytes.
//
// The tool holds every text it is given as its own bytes on POSIX and as UTF-8 on Windows, where
// the narrow command line would lose whatever the ANSI code page lacks. These helpers keep no
// state; call setBinaryStreams once at start, before any output.
#pragma once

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

}  // namespace grevik
