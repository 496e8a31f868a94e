/*
 * Implements the helper the QML UI tests call. Each helper answers every message box the program
 * shows with Ok and keeps its title, text and informative text until takeMessageBoxes. It may also
 * run a GlobalMenuRegistrar. It hands out numbered scratch folders under a temporary directory in
 * the build tree, which QTemporaryDir removes along with the helper; fixture copies go there.
 * ffprobe runs as a child process to read the container tags and picture size of converted files.
 */
#include "UiTestHelper.h"

#include "FolderFiles.h"
#include "VPModalBox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

UiTestHelper::UiTestHelper(bool globalMenu, QObject *parent)
    : QObject(parent), m_scratch(std::make_unique<QTemporaryDir>(QStringLiteral(TAVREL_BINARY_DIR "/ui-test-XXXXXX")))
{
    // Every box is recorded and answered Ok at once, so no test waits on a user; the hook keeps
    // this helper's pointer.
    VPModalBox::setAnswerHook([this](const QMessageBox &box) {
        m_boxes.append(box.windowTitle() + QLatin1Char('|') + box.text() + QLatin1Char('|') + box.informativeText());
        return QMessageBox::Ok;
    });
    if (!globalMenu)
        return;
    m_registrar = std::make_unique<GlobalMenuRegistrar>();
    // A test that asked for a global menu cannot run without it, so the whole run stops here.
    if (!m_registrar->publish())
        qFatal("cannot offer the global menu service on the session bus");
}

int UiTestHelper::globalMenuWindows() const
{
    // Without a registrar no window can have registered, hence 0.
    return m_registrar ? m_registrar->registeredCount() : 0;
}

QVariantList UiTestHelper::globalMenu() const
{
    return m_registrar ? m_registrar->exportedMenu() : QVariantList();
}

QUrl UiTestHelper::fixtureUrl(const QString &name) const
{
    const QString path = QStringLiteral(TAVREL_FIXTURE_DIR "/") + name;
    // Only warns; the URL is returned anyway and the test fails later where the file is used.
    if (!QFile::exists(path))
        qWarning("missing fixture %s (run the fixtures.generate test)", qUtf8Printable(path));
    return QUrl::fromLocalFile(path);
}

QUrl UiTestHelper::copyFixture(const QString &name, const QString &copyName)
{
    // A fresh folder per call lets the same copyName be used twice, because QFile::copy refuses to
    // overwrite an existing file.
    const QString folder = newFolder();
    const QString target = folder + QLatin1Char('/') + copyName;
    if (!QFile::copy(fixtureUrl(name).toLocalFile(), target))
        qWarning("cannot copy fixture %s to %s", qUtf8Printable(name), qUtf8Printable(target));
    return QUrl::fromLocalFile(target);
}

QString UiTestHelper::newFolder()
{
    // The counter goes up first, so folders are numbered 1, 2, 3 under the scratch path.
    const QString folder = m_scratch->path() + QStringLiteral("/%1").arg(++m_folders);
    QDir().mkpath(folder);
    return folder;
}

bool UiTestHelper::copyFile(const QUrl &from, const QString &to) const
{
    return QFile::copy(from.toLocalFile(), to);
}

QString UiTestHelper::contentOf(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void UiTestHelper::setEnvironment(const QString &name, const QString &value) const
{
    // An empty value means removal, so a variable can never be set to the empty string this way.
    if (value.isEmpty())
        qunsetenv(name.toUtf8().constData());
    else
        qputenv(name.toUtf8().constData(), value.toUtf8());
}

QString UiTestHelper::environment(const QString &name) const
{
    return qEnvironmentVariable(name.toUtf8().constData());
}

bool UiTestHelper::writeScript(const QString &path, const QString &body) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body.toUtf8()) < 0)
        return false;
    file.close();
    // Closing first flushes the written bytes; the mode is owner read, write and execute only.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool UiTestHelper::removeFile(const QString &path) const
{
    return QFile::remove(path);
}

bool UiTestHelper::exists(const QString &path) const
{
    return QFile::exists(path);
}

QStringList UiTestHelper::filesIn(const QString &folder) const
{
    return folderFiles(folder);
}

QString UiTestHelper::formatTag(const QString &path, const QString &key) const
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                                            QStringLiteral("json"), QStringLiteral("-show_format"), path});
    // waitForFinished(-1) waits without a limit. It also returns false when ffprobe could not be
    // started, which gives an empty result.
    if (!probe.waitForFinished(-1) || probe.exitCode() != 0)
        return QString();
    const QJsonObject tags =
        QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["format"].toObject()["tags"].toObject();
    for (auto tag = tags.begin(); tag != tags.end(); ++tag) {
        // Keys are compared ignoring case, so asking for "title" matches a stored "TITLE".
        if (tag.key().compare(key, Qt::CaseInsensitive) == 0)
            return tag.value().toString();
    }
    return QString();
}

QString UiTestHelper::videoSize(const QString &path) const
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_streams"), path});
    if (!probe.waitForFinished(-1) || probe.exitCode() != 0)
        return QString();
    const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
    if (streams.isEmpty())
        return QString();
    const QJsonObject stream = streams.first().toObject();
    // Width 1280 and height 720 give "1280x720"; missing fields read 0, giving "0x0".
    return QStringLiteral("%1x%2").arg(stream["width"].toInt()).arg(stream["height"].toInt());
}

QStringList UiTestHelper::takeMessageBoxes()
{
    // Returns the boxes gathered so far and leaves the list empty for the next call.
    return std::exchange(m_boxes, {});
}

bool UiTestHelper::breakFile(const QString &path) const
{
    QFile file(path);
    // Truncate drops the old content first; success needs at least one byte written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("not a video any more\n") > 0;
}
