/*
 * Escapes outside text for an FFmpeg filter-graph description in two layers: quoteOptionValue
 * makes one option value safe, and escapeForGraph makes a filter's whole argument text safe for
 * the graph parser.
 */
#include "ZTFilterEscaping.h"

#include <cstring>

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
}

std::string ZTFilterEscaping::quoteOptionValue(const std::string &value)
{
    std::string quoted = "'";
    for (char c : value) {
        // Example: it's becomes 'it'\''s'. The quote closes, is escaped, and the quoting reopens.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string ZTFilterEscaping::escapeForGraph(const std::string &arguments)
{
    std::string escaped;
    escaped.reserve(arguments.size() * 2);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        // Blanks matter only at the ends, where the parser would trim them.
        const bool atEnd = i == 0 || i + 1 == arguments.size();
        // The NUL test is needed because strchr would otherwise match the string's own terminator.
        if ((c != '\0' && std::strchr("\\'[],;", c)) || (atEnd && isBlank(c)))
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}
