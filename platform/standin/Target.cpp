// What DataStore::open is given: an SQLite path, or a PostgreSQL connection string, and how a
// connection string is shown in messages (its password masked).
#include <algorithm>
#include <cctype>
#include <string_view>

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

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

size_t uriPrefix(std::string_view target) {
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (target.starts_with(scheme)) return scheme.size();
    }
    return 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            decoded += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// A connection string split into the spans that hold passwords.
struct Secrets {
    std::string shown;                   // the string with each password replaced by the mask
    std::vector<std::string> passwords;  // each password as written and as libpq reads it
};

Secrets uriSecrets(std::string_view target, size_t start) {
    Secrets s;
    // Credentials as libpq finds them: "user:password@" before the first "/" (a "?" does not end
    // them). The mask runs from the first ":" to the last "@", which covers libpq's password
    // whichever "@" it ends at.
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
    s.shown = std::string(target.substr(0, start));
    if (colon != std::string_view::npos) {
        const std::string_view password = head.substr(colon + 1, at - colon - 1);
        s.passwords.emplace_back(password);
        s.passwords.push_back(percentDecoded(password));
        // libpq may quote the part before such a "/" as the port it could not read.
        if (const size_t slash = password.find('/'); slash != 0 && slash != password.npos) {
            s.passwords.emplace_back(password.substr(0, slash));
        }
        s.shown += std::string(head.substr(0, colon + 1)) + std::string(kMask) + "@";
        hostStart = start + at + 1;
    }
    const size_t authorityEnd = std::min(target.find_first_of("/?", hostStart), target.size());
    s.shown += std::string(target.substr(hostStart, authorityEnd - hostStart));
    const size_t query = target.find('?', authorityEnd);
    s.shown += std::string(target.substr(authorityEnd, query - authorityEnd));
    if (query == std::string_view::npos) return s;
    s.shown += '?';
    std::string_view rest = target.substr(query + 1);
    for (bool first = true; !rest.empty() || first; first = false) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (!first) s.shown += '&';
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos &&
            isSecretKey(percentDecoded(pair.substr(0, equals)))) {
            s.passwords.emplace_back(pair.substr(equals + 1));
            s.passwords.push_back(percentDecoded(pair.substr(equals + 1)));
            s.shown += std::string(pair.substr(0, equals + 1)) + std::string(kMask);
        } else {
            s.shown += std::string(pair);
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return s;
}

// Key-value form, read as libpq reads it: key = value pairs, a value either bare (up to white
// space) or in single quotes, with backslash escapes in both. Whatever cannot be read so is masked
// to its end, since it may hold a password that a typo left unrecognised.
Secrets keyValueSecrets(std::string_view target) {
    Secrets s;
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
        s.shown += key;
        skipSpace();
        if (i >= target.size() || target[i] != '=') {
            if (i < target.size()) s.shown += kMask;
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
        if (isSecretKey(key) || !closed) {
            s.passwords.emplace_back(written);
            s.passwords.push_back(value);
            s.shown += kMask;
        } else {
            s.shown += written;
        }
    }
}

Secrets secretsOf(const std::string& target) {
    if (const size_t prefix = uriPrefix(target)) return uriSecrets(target, prefix);
    if (isServerTarget(target)) return keyValueSecrets(target);
    return Secrets{target, {}};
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
    Secrets s = secretsOf(target);
    auto replaceAll = [&](const std::string& from, std::string_view to) {
        if (from.empty()) return;
        for (size_t at = message.find(from); at != std::string::npos;
             at = message.find(from, at + to.size())) {
            message.replace(at, from.size(), to);
        }
    };
    if (s.shown != target) replaceAll(target, s.shown);
    for (const std::string& password : s.passwords) replaceAll(password, kMask);
    return message;
}

}  // namespace QuellarSpace::standin
