/*
 * Makes N preview pictures of a media file and writes them as PNG files, reporting in JSON each
 * one's requested time, actual picture time and path. The thumbnailer runs a worker and reports to
 * a waiter set as its delegate. The command requests one time, waits for that picture and writes
 * it before requesting the next. Afterwards the delegate is cleared and the worker is stopped and
 * joined. The exit status is 1 if opening fails, the folder cannot be made, or any picture is
 * missing or unwritten.
 */
#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailer.h"
#include "ZTThumbnailWaiter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>

namespace {
const char ThumbnailsUsage[] = "thumbnails FILE --count N [--width W] --out DIR";
// The count and width limits are enforced by parseOptions once every pair has been read.
const int MaxCount = 10000;
const int MinWidth = 16;
const int MaxWidth = 3840;

struct ThumbnailsOptions {
    QString file;
    int count = 0;
    int width = ZTThumbnailer::DefaultWidth;
    QString out;
};

bool parseOptions(const QStringList &arguments, ThumbnailsOptions &options)
{
    // Each name and value pair goes to the lambda. An unknown name, a non-number or an empty --out
    // leaves ok false, which rejects the pair.
    const bool parsed = parseFileAndOptions(arguments, &options.file, [&](const QString &name, const QString &value) {
        bool ok = false;
        if (name == QLatin1String("--count"))
            options.count = value.toInt(&ok);
        else if (name == QLatin1String("--width"))
            options.width = value.toInt(&ok);
        else if (name == QLatin1String("--out"))
            options.out = value, ok = !value.isEmpty();
        return ok;
    });
    // An option where the file should be is a forgotten file.
    return parsed && !options.file.startsWith(QLatin1String("--")) && options.count >= 1 && options.count <= MaxCount
           && options.width >= MinWidth && options.width <= MaxWidth && !options.out.isEmpty();
}

// The middle of each of count equal parts of the file.
int64_t evenlySpacedTime(int64_t duration, int index, int count)
{
    // The product is taken in 128 bits so that a long duration times (2*index+1) cannot overflow.
    // For example, duration 10000000 with count 4 gives 1250000 for index 0 and 8750000 for index
    // 3: the middle of each quarter.
    return static_cast<int64_t>(static_cast<__int128>(duration) * (2 * index + 1) / (2 * count));
}

// With a null picture, no file is written, written stays false, and picture_us is marked unknown.
QJsonObject writeThumbnail(const ZTThumbnail *picture, int64_t time, const QDir &folder, bool *written)
{
    QJsonObject entry{{"time_us", static_cast<qint64>(time)}};
    *written = false;
    QString file;
    if (picture) {
        // The QImage wraps the thumbnail's pixels in place. Converting to RGB888 drops the alpha
        // channel before saving.
        const QImage image(picture->pixels(), picture->width(), picture->height(), picture->stride(),
                           QImage::Format_RGBA8888);
        // The time is zero-padded to 12 digits so the files sort by time; 1250000 becomes
        // "000001250000.png".
        file = folder.filePath(QStringLiteral("%1.png").arg(static_cast<qint64>(time), 12, 10, QLatin1Char('0')));
        *written = image.convertToFormat(QImage::Format_RGB888).save(file, "PNG");
    }
    entry.insert("picture_us", jsonTime(picture ? picture->pictureTime() : 0, picture != nullptr));
    entry.insert("file", *written ? QJsonValue(file) : QJsonValue(QJsonValue::Null));
    return entry;
}

// "thumbnails FILE --count N [--width W] --out DIR": N preview pictures at
// evenly spaced times, made by the player's thumbnailer and saved as PNG
// files named by their time in microseconds.
int runThumbnails(const QStringList &arguments)
{
    ThumbnailsOptions options;
    if (!parseOptions(arguments, options))
        return printCommandUsage(ThumbnailsUsage);

    MediaCommandOutput output;
    QJsonObject &object = output.object();
    ZTThumbnailWaiter waiter;
    auto thumbnailer =
        ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(QFile::encodeName(options.file).constData(), options.width));
    thumbnailer->setDelegate(&waiter);
    // Nothing plays here to give way to.
    thumbnailer->setLowPriority(false);
    // If the worker cannot start, the output has only "open": -1.
    if (!thumbnailer->startWorker()) {
        object.insert("open", -1);
        return output.finish(1);
    }
    const int opened = waiter.waitOpened();
    object.insert("open", opened);
    int failures = 0;
    if (opened == 0) {
        QJsonArray thumbnails;
        QDir folder(options.out);
        // Audio alone has no pictures to give.
        const bool canWrite = thumbnailer->hasVideo() && QDir().mkpath(options.out);
        if (!canWrite)
            ++failures;
        // A file of unknown length has its one picture at 0.
        const int64_t duration = thumbnailer->duration();
        // If the duration is unknown or zero, count is 1 and evenlySpacedTime(0, 0, 1) gives time
        // 0.
        const int count = duration > 0 ? options.count : 1;
        for (int i = 0; canWrite && i < count; ++i) {
            const int64_t time = evenlySpacedTime(duration, i, count);
            thumbnailer->request(time);
            // The loop waits for this time's picture before requesting the next. A null picture is
            // counted as a failure through writeThumbnail.
            auto picture = ZTRef<ZTThumbnail>::adopt(waiter.waitPicture(time));
            bool written = false;
            thumbnails.append(writeThumbnail(picture.get(), time, folder, &written));
            if (!written)
                ++failures;
        }
        object.insert("thumbnails", thumbnails);
    }
    // The waiter lives on this stack, so it is detached before the worker is stopped and joined.
    thumbnailer->setDelegate(nullptr);
    thumbnailer->stop();
    thumbnailer->join();
    return output.finish(opened == 0 && failures == 0 ? 0 : 1);
}

const ToolCommand thumbnailsCommand("thumbnails", ThumbnailsUsage, runThumbnails);
}
