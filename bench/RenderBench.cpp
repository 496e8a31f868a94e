// Plays a clip into the Qt Quick video item for a while and reports how many
// pictures reached the screen, how many were lost on the way, the CPU time
// used, and the time spent in each step of a picture's way:
//   take      drawFrame on the GUI thread (holding, converting other layouts)
//   sync      TItemRender::synchronize (taking the new picture)
//   draw      TItemRender::render (texture upload of a new picture and the
//             drawing commands inside the window's pass; with --finish the OpenGL work itself, since
//             the driver otherwise defers it)
//   frame     Qt Quick's whole frame on the render thread, swap included
// With --hover, a pointer sweeps the seek bar meanwhile and the preview
// pictures are made as the player's seek bar makes them.
// With --software, Qt Quick paints with its software renderer, as the
// program does where there is no GPU; the picture counts come from the
// item's own count of pictures painted, and the steps are not timed.
// usage: tavrel-render-bench CLIP SECONDS [--finish] [--size WxH] [--hover] [--software]

#include "HoverSweep.h"
#include "TItemRender.h"
#include "ZTDemuxerPlayerSource.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoQuickItem.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

// Long enough for a queued picture to reach the item and be drawn.
const int SettleMs = 200;

int64_t nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Step {
    std::atomic<int64_t> count{0};
    std::atomic<int64_t> totalNs{0};
    void add(int64_t ns)
    {
        ++count;
        totalNs += ns;
    }
    double meanMs() const { return count ? totalNs / 1e6 / count : 0.0; }
    double totalS() const { return totalNs / 1e9; }
};

struct Timings {
    Step take, sync, draw, frame;
    std::atomic<int64_t> newPictures{0};
    std::atomic<int64_t> frameStartNs{0};
    bool finish = false;
};
Timings timings;

class TimedRenderer : public TItemRender {
public:
    void synchronize(ZTVideoQuickItem *video) override
    {
        const ZTVideoFrame *frame = video->picture().frame();
        const int64_t time = frame ? frame->presentationTime() : -1;
        if (frame && time != m_lastTime)
            ++timings.newPictures;

        m_lastTime = time;
        const int64_t start = nowNs();
        TItemRender::synchronize(video);
        timings.sync.add(nowNs() - start);
    }
    void render(const RenderState *state) override
    {
        const int64_t start = nowNs();
        TItemRender::render(state);
        if (timings.finish)
            QOpenGLContext::currentContext()->functions()->glFinish();
        timings.draw.add(nowNs() - start);
    }

private:
    int64_t m_lastTime = -2;
};

class TimedVideoItem : public ZTVideoQuickItem {
public:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return ZTVideoQuickItem::event(event);
        // Only the calls that hand the item a picture: the painted path's
        // converter also calls in, to ask for a redraw.
        const uint64_t serial = picture().serial();
        const int64_t start = nowNs();
        const bool handled = ZTVideoQuickItem::event(event);
        if (picture().serial() != serial)
            timings.take.add(nowNs() - start);
        return handled;
    }

protected:
    TItemRender *createRenderNode() const override { return new TimedRenderer; }
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // The renderer is chosen before the application object exists.
    const bool software = std::any_of(argv + 1, argv + argc, [](const char *a) { return !strcmp(a, "--software"); });
    if (software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        fprintf(stderr, "usage: tavrel-render-bench CLIP SECONDS [--finish] [--size WxH] [--hover] [--software]\n");
        return 2;
    }
    const double seconds = arguments.at(2).toDouble();
    QSize size(1280, 720);
    std::unique_ptr<HoverSweep> hover;
    for (int i = 3; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--finish"))
            timings.finish = true;
        if (arguments.at(i) == QLatin1String("--hover"))
            hover = std::make_unique<HoverSweep>(arguments.at(1).toStdString(), 4.0);
        if (arguments.at(i) == QLatin1String("--size") && i + 1 < arguments.size()) {
            const QStringList parts = arguments.at(++i).split('x');
            if (parts.size() == 2)
                size = QSize(parts.at(0).toInt(), parts.at(1).toInt());
        }
    }

    ZTDemuxerPlayerSource source(arguments.at(1).toStdString(), false);
    if (!source.isOpen()) {
        fprintf(stderr, "cannot open %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    auto *player = new ZTVideoPlayerControl;
    int64_t swaps = 0;
    {
        QQuickWindow window;
        window.resize(size);
        auto *item = new TimedVideoItem;
        item->setParentItem(window.contentItem());
        item->setSize(size);
        item->setPlayerContol(player);
        QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window, [] { timings.frameStartNs = nowNs(); },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [&] {
                ++swaps;
                timings.frame.add(nowNs() - timings.frameStartNs);
            },
            Qt::DirectConnection);
        window.show();

        player->setDataSource(&source);
        QTimer::singleShot(500, [&] {
            const int fetchedBefore = source.picturesHandedOut();
            const int64_t newBefore = software ? item->uploads() : timings.newPictures.load();
            const int64_t swapsBefore = swaps;
            const double cpuBefore = cpuSeconds();
            const int64_t startNs = nowNs();
            timings.sync.count = timings.sync.totalNs = 0;
            timings.draw.count = timings.draw.totalNs = 0;
            timings.frame.count = timings.frame.totalNs = 0;
            timings.take.count = timings.take.totalNs = 0;
            player->play();
            if (hover)
                hover->start();
            QTimer::singleShot(static_cast<int>(seconds * 1000), [&, fetchedBefore, newBefore, swapsBefore, cpuBefore,
                                                                  startNs] {
                const double wall = (nowNs() - startNs) / 1e9;
                const double cpu = cpuSeconds() - cpuBefore;
                const int64_t windowFrames = swaps - swapsBefore;
                player->pause();
                if (hover)
                    hover->stop();
                // The pictures the player handed out just before it paused are
                // still on their way to the item (queued to this thread) and to
                // the screen: let them arrive before counting, or they would
                // count as lost.
                QEventLoop settle;
                QTimer::singleShot(SettleMs, &settle, &QEventLoop::quit);
                settle.exec();
                const int64_t fetched = source.picturesHandedOut() - fetchedBefore;
                const int64_t delivered = timings.take.count;
                const int64_t drawn = (software ? item->uploads() : timings.newPictures.load()) - newBefore;
                printf("clip %s, item %dx%d, %.2f s of playing%s\n", qPrintable(arguments.at(1)), size.width(),
                       size.height(), wall, timings.finish ? " (glFinish after each draw)" : "");
                printf("pictures: fetched %lld, handed to the item %lld, drawn %lld (%.1f per second)\n",
                       static_cast<long long>(fetched), static_cast<long long>(delivered),
                       static_cast<long long>(drawn), drawn / wall);
                printf("dropped: %lld by the player (late), %lld replaced before drawing\n",
                       static_cast<long long>(fetched - delivered), static_cast<long long>(delivered - drawn));
                printf("window frames: %lld (%.1f per second)\n", static_cast<long long>(windowFrames),
                       windowFrames / wall);
                printf("cpu: %.2f s in %.2f s (%.0f%% of one core)\n", cpu, wall, 100.0 * cpu / wall);
                if (hover)
                    printf("hover: %d pointer moves, %d previews made\n", hover->requests(), hover->previews());
                printf("step   calls   mean ms   total s   share of the time\n");
                for (const auto &[name, step] : {std::pair<const char *, const Step *>{"take", &timings.take},
                                                 {"sync", &timings.sync},
                                                 {"draw", &timings.draw},
                                                 {"frame", &timings.frame}}) {
                    printf("%-6s %6lld %9.2f %9.2f %8.0f%%\n", name, static_cast<long long>(step->count.load()),
                           step->meanMs(), step->totalS(), 100.0 * step->totalS() / wall);
                }
                printf("uploads: %d pictures, textures made %d times\n", item->uploads(), item->textureAllocations());
                QCoreApplication::quit();
            });
        });
        application.exec();
        player->setDataSource(nullptr);
        delete item;
    }
    player->release();
    return 0;
}
