/*
 * Copies a codec meta's option lists into plain Option values (description text plus numbers), so
 * gtest can compare whole vectors and print them through PrintTo. listOf picks a list by ListKind
 * and copies each entry with optionOf. allListKinds and listKindName let a test loop over every
 * kind and label failures.
 */
#pragma once

// Plain copies of a codec meta's option lists, so tests compare whole lists
// and print readable differences.

#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTCodecMeta.h"
#include "ZTFrameRateDescription.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct Option {
    std::string text;
    std::vector<int64_t> values;

    // Two options are equal only if the text and every value match in order.
    bool operator==(const Option &other) const { return text == other.text && values == other.values; }
};

// gtest finds PrintTo by argument-dependent lookup. Text "a" with values 1 and 2 prints as "a" (1,
// 2).
inline void PrintTo(const Option &option, std::ostream *out)
{
    *out << '"' << option.text << "\" (";
    for (size_t i = 0; i < option.values.size(); ++i)
        *out << (i ? ", " : "") << option.values[i];
    *out << ')';
}

enum class ListKind { Resolutions, FrameRates, BitRates, SampleRates, Channels };

// Copies valueCount values in index order, keeping the entry's own order.
inline Option optionOf(const ZTNumberList *entry)
{
    Option option{entry->description(), {}};
    for (int i = 0; i < entry->valueCount(); ++i)
        option.values.push_back(entry->valueAt(i));
    return option;
}

// The callable maps an index to an entry, so one loop serves all five lists.
template <typename EntryAt>
std::vector<Option> optionsOf(int count, EntryAt entryAt)
{
    std::vector<Option> list;
    for (int i = 0; i < count; ++i)
        list.push_back(optionOf(entryAt(i)));
    return list;
}

inline std::vector<Option> listOf(const ZTCodecMeta *meta, ListKind kind)
{
    switch (kind) {
    case ListKind::Resolutions:
        return optionsOf(meta->resolutionCount(), [meta](int i) { return meta->resolutionAt(i); });
    case ListKind::FrameRates:
        return optionsOf(meta->frameRateCount(), [meta](int i) { return meta->frameRateAt(i); });
    case ListKind::BitRates:
        return optionsOf(meta->bitRateCount(), [meta](int i) { return meta->bitRateAt(i); });
    case ListKind::SampleRates:
        return optionsOf(meta->sampleRateCount(), [meta](int i) { return meta->sampleRateAt(i); });
    case ListKind::Channels:
        return optionsOf(meta->channelCount(), [meta](int i) { return meta->channelAt(i); });
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

inline const std::vector<ListKind> &allListKinds()
{
    // A function-local static is built once, on first call, and shared by every caller.
    static const std::vector<ListKind> kinds = {ListKind::Resolutions, ListKind::FrameRates, ListKind::BitRates,
                                                ListKind::SampleRates, ListKind::Channels};
    return kinds;
}

inline const char *listKindName(ListKind kind)
{
    switch (kind) {
    case ListKind::Resolutions:
        return "resolutions";
    case ListKind::FrameRates:
        return "frame rates";
    case ListKind::BitRates:
        return "bit rates";
    case ListKind::SampleRates:
        return "sample rates";
    case ListKind::Channels:
        return "channels";
    }
    return "?";
}
