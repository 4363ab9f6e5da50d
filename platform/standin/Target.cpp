// What DataStore::open is given: an SQLite path, or a PostgreSQL connection string, and how a
// connection string is shown in messages (its password masked).
#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/PercentCoding.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

constexpr std::string_view kMask = "***";

// libpq's connection keywords (those of libpq 15, and those that later releases added). Only a
// string that starts with one of them followed by "=" is taken for a key-value connection string,
// so that an ordinary file name never is.
constexpr std::string_view kKeywords[] = {
    "application_name",
    "channel_binding",
    "client_encoding",
    "connect_timeout",
    "dbname",
    "fallback_application_name",
    "gssdelegation",
    "gssencmode",
    "gsslib",
    "host",
    "hostaddr",
    "keepalives",
    "keepalives_count",
    "keepalives_idle",
    "keepalives_interval",
    "krbsrvname",
    "load_balance_hosts",
    "options",
    "passfile",
    "password",
    "port",
    "replication",
    "require_auth",
    "requirepeer",
    "requiressl",
    "service",
    "ssl_max_protocol_version",
    "ssl_min_protocol_version",
    "sslcert",
    "sslcertmode",
    "sslcompression",
    "sslcrl",
    "sslcrldir",
    "sslkey",
    "sslmode",
    "sslnegotiation",
    "sslpassword",
    "sslrootcert",
    "sslsni",
    "target_session_attrs",
    "tcp_user_timeout",
    "user",
};

bool isKeyword(std::string_view key) {
    return std::find(std::begin(kKeywords), std::end(kKeywords), key) != std::end(kKeywords);
}

// The keys whose values are masked: the two that hold passwords (of the login and of the client
// key), and any that libpq does not know, which may be one of them mistyped.
bool isSecretKey(std::string_view key) {
    return key == "password" || key == "sslpassword" || !isKeyword(key);
}

bool isPasswordKey(std::string_view key) { return key == "password" || key == "sslpassword"; }

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

size_t uriPrefix(std::string_view target) {
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (target.starts_with(scheme)) return scheme.size();
    }
    return 0;
}

// libpq reads a dbname that holds "=" or starts as a URI as a connection string of its own,
// which may then hold a password.
bool holdsConnectionString(std::string_view value) {
    return uriPrefix(value) != 0 || value.find('=') != std::string_view::npos;
}

// What a connection string shows, and what must never be shown of it.
struct Secrets {
    std::string shown;                   // the string with each password replaced by the mask
    std::vector<std::string> passwords;  // each password as written and as libpq reads it
    std::vector<std::string> words;      // the words of those, and of what an unreadable string
                                         // holds after its first password key
};

Secrets secretsOf(std::string_view target, int depth);

// The scan of a connection string by its syntax, for where its secrets lie and so where the masks
// go; libpq's own reading of the string finds the passwords and checks the result (secretsOf).
struct Scan {
    std::string shown;                 // every secret value masked
    std::vector<std::string> secrets;  // those values, as written and as read
    bool readable = true;              // false when the scan met what libpq refuses
    size_t cutAt = std::string::npos;  // where the first secret (or the unreadable part) starts
    std::string cut;                   // the text before cutAt, then the mask

    // The next value, written from `at` on, is (or may hold) a secret.
    void secretFrom(size_t at) {
        if (cutAt != std::string::npos) return;
        cutAt = at;
        cut = shown + std::string(kMask);
    }
    void add(const Secrets& inner) {
        secrets.insert(secrets.end(), inner.passwords.begin(), inner.passwords.end());
        secrets.insert(secrets.end(), inner.words.begin(), inner.words.end());
    }
};

// A value as libpq's key-value form writes it: bare, or in quotes with \ before ' and \.
std::string keyValueText(const std::string& value) {
    if (!value.empty() && value.find_first_of(" \t\n\r\f\v'\\") == std::string::npos) return value;
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// A dbname that is a connection string: `written` is shown as `shownAs` when it holds nothing
// secret, else as the shown form of what it holds.
template <typename Show>
void scanDbname(Scan& s, const std::string& value, std::string_view written, size_t at, int depth,
                Show shownAs) {
    if (depth >= 2 || !holdsConnectionString(value)) {
        s.shown += written;
        return;
    }
    const Secrets inner = secretsOf(value, depth + 1);
    if (inner.passwords.empty() && inner.words.empty() && inner.shown == value) {
        s.shown += written;
        return;
    }
    s.secretFrom(at);
    s.add(inner);
    s.shown += shownAs(inner.shown);
}

Scan scanUri(std::string_view target, size_t start, int depth) {
    Scan s;
    s.shown = std::string(target.substr(0, start));
    // Credentials as libpq finds them: "user:password@" before the first "/" (a "?" does not end
    // them), the password from the first ":" to the "@".
    // A "/" written unencoded in a password ends libpq's credentials early (it then reads no
    // password), yet the text after it is still the user's secret: without an "@" before the
    // first "/", the "@" is looked for up to the query, which masks more rather than less.
    size_t hostStart = start;
    std::string_view head = target.substr(start, target.find('/', start) - start);
    size_t at = head.rfind('@');
    if (at == std::string_view::npos) {
        head = target.substr(start, target.find('?', start) - start);
        at = head.rfind('@');
    }
    const size_t colon = at == std::string_view::npos ? at : head.substr(0, at).find(':');
    if (colon != std::string_view::npos) {
        const std::string_view password = head.substr(colon + 1, at - colon - 1);
        s.shown += std::string(head.substr(0, colon + 1));
        s.secretFrom(start + colon + 1);
        s.secrets.emplace_back(password);
        s.secrets.push_back(percentDecoded(password));
        // libpq may quote the part before such a "/" as the port it could not read.
        if (const size_t slash = password.find('/'); slash != 0 && slash != password.npos) {
            s.secrets.emplace_back(password.substr(0, slash));
        }
        s.shown += std::string(kMask) + "@";
        hostStart = start + at + 1;
    }
    const size_t authorityEnd = std::min(target.find_first_of("/?", hostStart), target.size());
    s.shown += std::string(target.substr(hostStart, authorityEnd - hostStart));
    const size_t query = std::min(target.find('?', authorityEnd), target.size());
    if (authorityEnd < query) {
        // The path names the database, percent-encoded.
        const std::string_view path = target.substr(authorityEnd + 1, query - authorityEnd - 1);
        s.shown += '/';
        scanDbname(s, percentDecoded(path), path, authorityEnd + 1, depth,
                   [](const std::string&) { return std::string(kMask); });
    }
    if (query == target.size()) return s;
    s.shown += '?';
    size_t pairStart = query + 1;
    while (true) {
        const size_t amp = std::min(target.find('&', pairStart), target.size());
        const std::string_view pair = target.substr(pairStart, amp - pairStart);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            s.readable = false;  // libpq needs key=value
            s.shown += std::string(pair);
        } else {
            const std::string key = percentDecoded(pair.substr(0, equals));
            const std::string_view written = pair.substr(equals + 1);
            s.shown += std::string(pair.substr(0, equals + 1));
            if (isSecretKey(key)) {
                s.secretFrom(pairStart + equals + 1);
                s.secrets.emplace_back(written);
                s.secrets.push_back(percentDecoded(written));
                s.shown += kMask;
            } else if (key == "dbname") {
                scanDbname(s, percentDecoded(written), written, pairStart + equals + 1, depth,
                           [](const std::string&) { return std::string(kMask); });
            } else {
                s.shown += written;
            }
        }
        if (amp == target.size()) break;
        s.shown += '&';
        pairStart = amp + 1;
    }
    return s;
}

// Key-value form, read as libpq reads it: key = value pairs, a value either bare (up to white
// space) or in single quotes, with backslash escapes in both.
Scan scanKeyValue(std::string_view target, int depth) {
    Scan s;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < target.size() && isSpace(target[i])) s.shown += target[i++];
    };
    while (true) {
        skipSpace();
        if (i >= target.size()) return s;
        const size_t keyStart = i;
        while (i < target.size() && target[i] != '=' && !isSpace(target[i])) ++i;
        const std::string_view key = target.substr(keyStart, i - keyStart);
        const size_t shownBeforeKey = s.shown.size();
        s.shown += key;
        skipSpace();
        if (i >= target.size() || target[i] != '=') {
            // A word without "=": libpq refuses the string, and the word may be part of a
            // password whose key lies before it, or a password that lost its key.
            s.readable = false;
            if (isSecretKey(key)) {
                s.secretFrom(i);
            } else if (s.cutAt == std::string::npos) {
                s.cutAt = keyStart;
                s.cut = s.shown.substr(0, shownBeforeKey) + std::string(kMask);
            }
            s.shown += std::string(target.substr(i));
            return s;
        }
        s.shown += target[i++];
        skipSpace();
        const size_t valueStart = i;
        std::string value;
        bool closed = true;
        if (i < target.size() && target[i] == '\'') {
            closed = false;
            for (++i; i < target.size(); ++i) {
                if (target[i] == '\\' && i + 1 < target.size()) {
                    value += target[++i];
                } else if (target[i] == '\'') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value += target[i];
                }
            }
        } else {
            for (; i < target.size() && !isSpace(target[i]); ++i) {
                if (target[i] == '\\' && i + 1 < target.size()) ++i;
                value += target[i];
            }
        }
        const std::string_view written = target.substr(valueStart, i - valueStart);
        if (!closed) {
            // libpq refuses an unclosed quote; what it holds may be a password's.
            s.readable = false;
            s.secretFrom(valueStart);
            s.shown += written;
        } else if (isSecretKey(key)) {
            s.secretFrom(valueStart);
            s.secrets.emplace_back(written);
            s.secrets.push_back(value);
            s.shown += kMask;
        } else if (key == "dbname") {
            scanDbname(s, value, written, valueStart, depth, keyValueText);
        } else {
            s.shown += written;
        }
    }
}

Scan scanOf(std::string_view target, int depth) {
    if (const size_t prefix = uriPrefix(target)) return scanUri(target, prefix, depth);
    return scanKeyValue(target, depth);
}

// The words of `text`: its runs between white space, quotes and the separators of keys and values.
void addWords(std::string_view text, std::vector<std::string>& words) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || std::string_view(" \t\n\r\f\v'\"=&?").find(text[i]) != text.npos) {
            if (i > start) words.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

// Whether libpq reads `shown` with every password masked and no other value holding one.
bool masksEverySecret(const std::string& shown, const std::vector<std::string>& passwords) {
    const auto options = connectionOptions(shown);
    if (!options) return false;
    for (const ConnectionOption& option : *options) {
        if (isPasswordKey(option.keyword)) {
            if (option.value != kMask) return false;
            continue;
        }
        for (const std::string& password : passwords) {
            if (!password.empty() && option.value.find(password) != std::string::npos) return false;
        }
        if (option.keyword == "dbname" && holdsConnectionString(option.value) &&
            !masksEverySecret(option.value, passwords)) {
            return false;
        }
    }
    return true;
}

// libpq says what the passwords are; the scan places the masks. Where the two disagree, or libpq
// cannot read the string, nothing is shown from the first password key on.
Secrets secretsOf(std::string_view target, int depth) {
    const Scan scan = scanOf(target, depth);
    Secrets s;
    s.passwords = scan.secrets;
    std::optional<std::vector<ConnectionOption>> options;
    if (scan.readable) options = connectionOptions(std::string(target));
    if (options) {
        for (const ConnectionOption& option : *options) {
            if (isPasswordKey(option.keyword) && !option.value.empty()) {
                s.passwords.push_back(option.value);
            }
        }
        for (const std::string& password : s.passwords) {
            if (password.find_first_of(" \t\n\r\f\v") != std::string::npos) {
                addWords(password, s.words);
            }
        }
        if (masksEverySecret(scan.shown, s.passwords)) {
            s.shown = scan.shown;
            return s;
        }
    }
    if (scan.cutAt == std::string::npos) {
        s.shown = scan.shown;  // nothing in it is a password key
        return s;
    }
    s.shown = scan.cut;
    addWords(target.substr(scan.cutAt), s.words);
    for (const std::string& secret : scan.secrets) addWords(secret, s.words);
    return s;
}

Secrets secretsOf(const std::string& target) {
    if (isServerTarget(target)) return secretsOf(target, 0);
    return Secrets{target, {}, {}};
}

// ASCII letters and digits, whatever the host's locale; any other byte may end a word.
bool isWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool isServerTarget(const std::string& target) {
    if (uriPrefix(target) != 0) return true;
    size_t i = 0;
    while (i < target.size() && isSpace(target[i])) ++i;
    const size_t start = i;
    while (i < target.size() &&
           (std::islower(static_cast<unsigned char>(target[i])) || target[i] == '_')) {
        ++i;
    }
    const std::string_view key = std::string_view(target).substr(start, i - start);
    while (i < target.size() && isSpace(target[i])) ++i;
    return i < target.size() && target[i] == '=' && isKeyword(key);
}

std::string shownTarget(const std::string& target) { return secretsOf(target).shown; }

std::string withoutSecrets(std::string message, const std::string& target) {
    const Secrets s = secretsOf(target);
    // A word is replaced only where it is not part of a longer word, so that a password word
    // such as "on" leaves "connection" alone.
    auto replaceAll = [&](const std::string& from, bool whole) {
        if (from.empty()) return;
        for (size_t at = message.find(from); at != std::string::npos; at = message.find(from, at)) {
            const size_t end = at + from.size();
            if (whole &&
                ((at > 0 && isWordByte(message[at - 1]) && isWordByte(from.front())) ||
                 (end < message.size() && isWordByte(message[end]) && isWordByte(from.back())))) {
                at = end;
                continue;
            }
            message.replace(at, from.size(), kMask);
            at += kMask.size();
        }
    };
    if (s.shown != target) {
        for (size_t at = message.find(target); at != std::string::npos;
             at = message.find(target, at + s.shown.size())) {
            message.replace(at, target.size(), s.shown);
        }
    }
    std::vector<std::string> passwords = s.passwords;
    // The longest first, so that a password holding another is replaced whole.
    std::sort(passwords.begin(), passwords.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& password : passwords) replaceAll(password, false);
    for (const std::string& word : s.words) replaceAll(word, true);
    return message;
}

}  // namespace QuellarSpace::standin
