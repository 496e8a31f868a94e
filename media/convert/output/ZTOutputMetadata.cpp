/*
 * Fills an output format context's container-level tags and chapters from a source's metadata.
 * copyTags copies the source dictionary, strips the tags describing the source's container and
 * encoder, and then applies the user's edits. copyChapters appends shifted copies of the source
 * chapters to the output's chapter array.
 */
#include "ZTOutputMetadata.h"

#include "ZTMetadata.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace {
// Facts about the source's container and encoder, not about its content:
// the output's muxer writes its own.
const char *const ContainerTags[] = {"encoder", "major_brand", "minor_version", "compatible_brands"};
const AVRational Microseconds{1, 1000000};
}

void ZTOutputMetadata::copyTags(AVFormatContext *output, const ZTMetadata *source, const AVDictionary *edits)
{
    if (source)
        av_dict_copy(&output->metadata, source->dictionary(), 0);
    for (const char *tag : ContainerTags)
        av_dict_set(&output->metadata, tag, nullptr, 0);
    const AVDictionaryEntry *edit = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every key, so the loop visits each edit in
    // turn.
    while ((edit = av_dict_get(edits, "", edit, AV_DICT_IGNORE_SUFFIX))) {
        // Tags differ in case between containers ("TITLE" in Matroska).
        av_dict_set(&output->metadata, edit->key, nullptr, 0);
        // An empty value only removes: an edit title="" deletes the source's title and sets
        // nothing.
        if (edit->value[0])
            av_dict_set(&output->metadata, edit->key, edit->value, 0);
    }
}

bool ZTOutputMetadata::copyChapters(AVFormatContext *output, const ZTMetadata *source, int64_t originUs)
{
    if (!source || source->chapterCount() <= 0 || !source->chapters())
        return true;
    for (int i = 0; i < source->chapterCount(); ++i) {
        const AVChapter *from = source->chapters()[i];
        // The origin in the chapter's own time base: originUs 2000000 with a time base of 1/1000
        // gives 2000.
        const int64_t origin = av_rescale_q(originUs, Microseconds, from->time_base);
        // A chapter that ends at or before the origin is dropped.
        if (from->end <= origin)
            continue;
        auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        void *grown =
            chapter ? av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof(AVChapter *)) : nullptr;
        // If either allocation fails, the new chapter is freed and the chapters already appended
        // stay in output.
        if (!grown) {
            av_free(chapter);
            return false;
        }
        output->chapters = static_cast<AVChapter **>(grown);
        chapter->id = from->id;
        chapter->time_base = from->time_base;
        // A chapter that straddles the origin is clamped to start at 0: with origin 2000, a
        // chapter from 1500 to 4000 becomes 0 to 2000.
        chapter->start = std::max<int64_t>(0, from->start - origin);
        chapter->end = from->end - origin;
        av_dict_copy(&chapter->metadata, from->metadata, 0);
        // The output's context frees its chapters.
        output->chapters[output->nb_chapters++] = chapter;
    }
    return true;
}
