#include "VPOpenProblem.h"

#include "VPModalBox.h"
#include "ZTDemuxerSource.h"
#include "ZTFileIOSource.h"
#include "ZTRef.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool canRead(const QString &path)
{
    // Opening tells what a permission check alone does not (ACLs, a file
    // system mounted without read access).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

VPOpenProblem::Kind VPOpenProblem::check(const QString &path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return Missing;
    if (!file.isFile())
        return NotAFile;
    if (!canRead(path))
        return Unreadable;
    const QByteArray name = path.toUtf8();
    {
        auto source = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(name.constData()));
        if (source->open(0) == 0)
            return None;
    }
    // Only a file that does not play is read again, to tell one FFmpeg cannot
    // read at all from one without a stream it can decode.
    auto container = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(name.constData()));
    return container->open(0) < 0 ? NotMedia : NoStream;
}

QString VPOpenProblem::reason(Kind kind)
{
    switch (kind) {
    case Missing:
        return QStringLiteral("The file does not exist. It may have been moved, renamed or deleted.");
    case NotAFile:
        return QStringLiteral("It is a folder, not a file.");
    case Unreadable:
        return QStringLiteral("You do not have permission to read it.");
    case NotMedia:
        return QStringLiteral("It is not a video or audio file, or it is damaged.");
    case NoStream:
        return QStringLiteral("It has no video or audio that this player can decode.");
    case None:
        break;
    }
    return QString();
}

QString VPOpenProblem::title()
{
    return QStringLiteral("Cannot Play File");
}

QString VPOpenProblem::text(const QString &path)
{
    return QStringLiteral("\u201C%1\u201D cannot be played.").arg(QFileInfo(path).fileName());
}

QMessageBox *VPOpenProblem::show(const QString &path, Kind kind)
{
    if (kind == None)
        return nullptr;
    qWarning().noquote() << QStringLiteral("cannot play %1: %2").arg(path, reason(kind));
    auto *box = new QMessageBox(QMessageBox::Warning, title(), text(path), QMessageBox::Ok);
    box->setInformativeText(reason(kind) + QStringLiteral("\n\n") + QFileInfo(path).absoluteFilePath());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The main window's close still ends the program while the box shows.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    VPModalBox::show(box);
    return box;
}
