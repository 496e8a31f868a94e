#pragma once

#include <string>

// FFmpeg unescapes a filter-graph description twice: the graph parser splits
// it into filters (there \ ' [ ] , ; and blanks at either end are special),
// then each filter splits its argument text into options (there \ ' : are
// special). Outside text placed into a graph goes through both steps below,
// innermost first, so it reaches the filter exactly as given and can never
// end a filter, start another one or set a further option.
class ZTFilterEscaping {
public:
    // One option value: wrapped in single quotes, inside which only a quote
    // is special; each quote is written as '\'' (close, escaped quote, open).
    static std::string quoteOptionValue(const std::string &value);
    // A filter's argument text as part of a graph description: a backslash
    // before every character the graph parser would act upon.
    static std::string escapeForGraph(const std::string &arguments);
};
