/*
 * Implements fcfg build. The JSON source is read whole and parsed with Qt, then PresetSourceReader
 * turns it into a ZTFormatDescriptionMgr catalogue. The catalogue is serialised into memory
 * through ZTStorage and written to OUT through QSaveFile. Every failure goes through report, which
 * prints one prefixed line on standard error and returns status 1 for the caller to pass on.
 */
#include "FcfgBuild.h"

#include "PresetSourceReader.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"
#include "ZTStorage.h"
#include "ZTStorageMemoryIO.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {
int report(const QString &message)
{
    fprintf(stderr, "tavrel-tool fcfg build: %s\n", message.toUtf8().constData());
    return 1;
}

// "LINE:COLUMN" of a byte offset, both counted from 1.
QString lineAndColumn(const QByteArray &text, int offset)
{
    const QByteArray before = text.left(offset);
    const int line = static_cast<int>(before.count('\n')) + 1;
    const int column = static_cast<int>(before.size() - before.lastIndexOf('\n'));
    return QStringLiteral("%1:%2").arg(line).arg(column);
}

// The container bytes of a catalogue, made by the framework's own writer.
QByteArray containerBytes(ZTFormatDescriptionMgr *catalogue)
{
    ZTRef<ZTStorageMemoryIO> io = ZTRef<ZTStorageMemoryIO>::adopt(new ZTStorageMemoryIO);
    {
        ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
        catalogue->writeToStorage(storage.get(), 0);
        // The inner scope ends the storage reference before the memory bytes are read, after
        // finish has completed the writing.
        storage->finish();
    }
    const std::vector<unsigned char> &bytes = io->bytes();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
}

int runFcfgBuild(const QStringList &arguments)
{
    // value() returns an empty string for a missing argument; runFcfg only calls this with exactly
    // two.
    const QString sourcePath = arguments.value(0);
    const QString outPath = arguments.value(1);
    QFile sourceFile(sourcePath);
    if (!sourceFile.open(QIODevice::ReadOnly))
        return report(QStringLiteral("%1: %2").arg(sourcePath, sourceFile.errorString()));
    const QByteArray text = sourceFile.readAll();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return report(QStringLiteral("%1:%2: %3")
                          .arg(sourcePath, lineAndColumn(text, parseError.offset), parseError.errorString()));
    if (!document.isObject())
        return report(QStringLiteral("%1: expected a JSON object").arg(sourcePath));

    PresetSourceReader reader;
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(reader.read(document.object()));
    if (!catalogue)
        return report(QStringLiteral("%1: %2").arg(sourcePath, reader.error()));

    // Written aside and renamed into place, so OUT is never half written.
    QSaveFile out(outPath);
    const QByteArray bytes = containerBytes(catalogue.get());
    // A failed open, a short write or a failed commit reports; an uncommitted QSaveFile discards
    // its temporary file.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return report(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    return 0;
}
