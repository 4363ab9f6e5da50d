/*
 * Puts one set of functions over two implementations, chosen by _WIN32, so that calling code can
 * be written once. On Windows names are held as UTF-8 and converted by wide and utf8 around the
 * wide system calls; on POSIX the bytes pass through unchanged. The state kept between calls is a
 * file name, a flag and the earlier signal handling, which removeOnSignal fills, the handler
 * removeAndEnd reads and keepOnSignal undoes.
 */
#include "Platform.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "stringhelper/StringHelper.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace grevik {

#if defined(_WIN32)

namespace {

// Converts in two calls, the first for the size and the second for the text. The length -1 makes
// the size include the terminating zero: "é" needs 2 bytes and reports 3. A size of 1 is an empty
// string and 0 a failure, and both give an empty result.
std::string utf8(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

// The length is passed explicitly, so no terminating zero is counted and none has to be removed.
// Empty text returns early because the system call treats a length of zero as an error. A failed
// conversion also gives an empty string.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), units);
    return result;
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    // The arguments are taken from the process's wide command line, not from argv, which serves as
    // the fallback when the split fails.
    wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wideArgs == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(utf8(wideArgs[i]));
    // The pointers and their strings are one block, so a single LocalFree releases them, after the
    // copies are made.
    LocalFree(wideArgs);
    return result;
}

std::optional<std::string> environment(const char* name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (value == nullptr) return std::nullopt;
    return utf8(value);
}

void setBinaryStreams() {
    // In text mode the C runtime would also take a Ctrl-Z byte in the input as its end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::filesystem::path fileName(const std::string& name) {
    return std::filesystem::path(wide(name));
}

// The generic form separates folders with forward slashes, so C:\a\b comes back as C:/a/b.
std::string nameText(const std::filesystem::path& path) {
    return utf8(path.generic_wstring().c_str());
}

std::FILE* openFile(const std::string& name, const char* mode) {
    return _wfopen(wide(name).c_str(), wide(mode).c_str());
}

std::string systemName(const std::string& name) {
    return QuellarSpace::StringHelper::UTF8ToGBK(name);
}

std::optional<FileIdentity> fileIdentity(const std::string& name) {
    // An access of 0 asks for the file's attributes without reading its data, and the sharing
    // flags let others keep using it meanwhile. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder
    // to be opened too.
    HANDLE file =
        CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool read = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!read) return std::nullopt;
    // The index arrives as two 32-bit halves. The high one is widened before the shift, which
    // would otherwise exceed its type: high 1 and low 2 give 4294967298.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::string refusedLink(const std::string&) { return {}; }

bool syncFile(std::FILE* stream) {
    return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

// NTFS journals its names itself; a folder cannot be flushed as a file is.
bool syncFolder(const std::string&) { return true; }

namespace {

wchar_t removedOnSignal[32768];
volatile std::sig_atomic_t removing = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM};
void (*previous[std::size(kEndingSignals)])(int) = {};

extern "C" void removeAndEnd(int signal) {
    if (removing) _wunlink(removedOnSignal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void removeOnSignal(const std::string& name) {
    const std::wstring path = wide(name);
    // A name that does not fit with its terminating zero leaves everything untouched, so the
    // matching keepOnSignal finds the flag unset and does nothing.
    if (path.size() >= std::size(removedOnSignal)) return;
    std::wmemcpy(removedOnSignal, path.c_str(), path.size() + 1);
    removing = 1;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        previous[i] = std::signal(kEndingSignals[i], removeAndEnd);
        // A signal that the tool was started to ignore stays ignored.
        if (previous[i] == SIG_IGN) std::signal(kEndingSignals[i], SIG_IGN);
    }
}

void keepOnSignal() {
    if (!removing) return;
    removing = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        // SIG_ERR marks a handler that could not be installed, so there is nothing to put back.
        if (previous[i] != SIG_ERR) std::signal(kEndingSignals[i], previous[i]);
    }
}

unsigned long processId() { return GetCurrentProcessId(); }

#else

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied, since the environment's own storage may change later. A variable that is set but
    // empty gives an empty string, not nothing.
    return std::string(value);
}

void setBinaryStreams() {}

std::filesystem::path fileName(const std::string& name) { return std::filesystem::path(name); }

std::string nameText(const std::filesystem::path& path) { return path.generic_string(); }

std::FILE* openFile(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

std::string systemName(const std::string& name) { return name; }

std::optional<FileIdentity> fileIdentity(const std::string& name) {
    struct stat status;
    if (stat(name.c_str(), &status) != 0) return std::nullopt;
    // An inode number is unique only within its device, so both are needed.
    return FileIdentity{uint64_t(status.st_dev), uint64_t(status.st_ino)};
}

// Uses lstat for the owner of the link itself and stat for the folder that holds it. A bare name
// has an empty parent path, which stands for the current folder.
std::string refusedLink(const std::string& link) {
    struct stat linkStatus, folderStatus;
    const std::string folder = nameText(fileName(link).parent_path());
    if (lstat(link.c_str(), &linkStatus) != 0 ||
        stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0) {
        return "cannot read the link '" + link + "' or its folder: " + std::strerror(errno);
    }
    // Both bits are required: mode 1777 counts as shared, while 0777 and 1755 do not. In a 1777
    // folder owned by uid 0, a process with effective uid 1000 may follow links owned by 1000 or
    // 0, but not one owned by 1001.
    const bool shared = (folderStatus.st_mode & S_ISVTX) != 0 && (folderStatus.st_mode & S_IWOTH);
    if (!shared || linkStatus.st_uid == geteuid() || linkStatus.st_uid == folderStatus.st_uid) {
        return {};
    }
    return "refused to follow the link '" + link + "': another user (uid " +
           std::to_string(linkStatus.st_uid) +
           ") owns it, in a sticky folder that every user may write, so it may lead to a file "
           "that is not that user's to replace";
}

// The order matters: fflush hands the stream's buffer to the system, and fsync then sends it to
// the disk.
bool syncFile(std::FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

bool syncFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    // Closing may change errno, which the caller reads to explain a failure.
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

namespace {

// Fixed storage, because a signal handler must not allocate memory or use a std::string.
char removedOnSignal[8192];
volatile std::sig_atomic_t removing = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// What each signal did before, put back when the file is kept; SIGXFSZ last.
struct sigaction previous[std::size(kEndingSignals) + 1];

extern "C" void removeAndEnd(int signal) {
    const int error = errno;
    if (removing) unlink(removedOnSignal);
    // The signal's own end, so that the caller sees the process killed by it.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    errno = error;
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // by the default action once the handler returns.
    raise(signal);
}

// Installs a handler and stores the earlier handling in before. The ending signals are blocked
// while the handler runs, so a second one cannot interrupt the removal.
void handle(int signal, void (*handler)(int), struct sigaction& before) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, &before);
    // A signal that the tool was started to ignore (nohup) stays ignored.
    if (before.sa_handler == SIG_IGN && handler != SIG_IGN) sigaction(signal, &before, nullptr);
}

}  // namespace

// Follow each call with keepOnSignal before the next one: a second call in a row would record
// removeAndEnd as the earlier handling. The name is copied before the flag is set, so the handler
// does not act on a half-written name.
void removeOnSignal(const std::string& name) {
    if (name.size() >= sizeof removedOnSignal) return;
    std::memcpy(removedOnSignal, name.c_str(), name.size() + 1);
    removing = 1;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        handle(kEndingSignals[i], removeAndEnd, previous[i]);
    }
    handle(SIGXFSZ, SIG_IGN, previous[std::size(kEndingSignals)]);
}

// Clearing the flag first means that a signal arriving before the handlers are restored still ends
// the process but leaves the file. A repeated call returns at once, so it cannot reinstate
// outdated handling.
void keepOnSignal() {
    if (!removing) return;
    removing = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
    sigaction(SIGXFSZ, &previous[std::size(kEndingSignals)], nullptr);
}

unsigned long processId() { return static_cast<unsigned long>(getpid()); }

#endif

std::optional<std::filesystem::perms> filePermissions(const std::string& name) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName(name), error);
    if (error || !std::filesystem::exists(status)) return std::nullopt;
    // The mask keeps the read, write and execute bits and drops set-user-ID, set-group-ID and
    // sticky: 4755 becomes 0755.
    return status.permissions() & std::filesystem::perms::all;
}

}  // namespace grevik
