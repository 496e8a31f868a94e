// Starts a command and prints the seconds until a red picture covers part of
// the screen (bench/startup.sh):
//   tavrel-screen-watch [--samples N] [--timeout S] -- COMMAND [ARG...]
// The screen is sampled every 16 pixels in both directions (80x50 points on
// a 1280x800 screen), one row request per sampled line; a point is red when
// R > 200 and G, B < 60. Reading 50 rows takes about a millisecond and the
// screen is read every 5 ms, so the time is that of the picture within a few
// milliseconds (a screenshot tool takes some 90 ms per look). The command is killed once the picture is seen, or after
// the timeout ("timeout" is printed then; "ended" when the command ended
// first); its output is thrown away. Exit
// status 0, or 2 on bad use.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Step = 16;
// Between looks: finer would take CPU from the program being timed (looking
// every millisecond cost the watcher and the X server a third of a core).
constexpr int PollMs = 5;

struct Options {
    int samples = 20;
    double timeoutSeconds = 30.0;
    char **command = nullptr;
};

bool parse(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            if (i + 1 >= argc)
                return false;
            options->command = argv + i + 1;
            return true;
        }
        if (i + 1 >= argc)
            return false;
        if (std::strcmp(argv[i], "--samples") == 0)
            options->samples = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            options->timeoutSeconds = std::atof(argv[++i]);
        else
            return false;
    }
    return false;
}

// Red sample points on the screen now; -1 when the server gave no rows.
int redSamples(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    std::vector<xcb_get_image_cookie_t> cookies;
    for (int y = Step / 2; y < screen->height_in_pixels; y += Step) {
        cookies.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, static_cast<int16_t>(y),
                                        screen->width_in_pixels, 1, ~0u));
    }
    int red = 0;
    bool answered = false;
    for (const xcb_get_image_cookie_t &cookie : cookies) {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection, cookie, nullptr), &std::free);
        if (!reply)
            continue;
        answered = true;
        const uint8_t *pixels = xcb_get_image_data(reply.get());
        const int length = xcb_get_image_data_length(reply.get());
        // 24-bit depth comes as 32 bits per pixel, blue first.
        for (int x = Step / 2; (x + 1) * 4 <= length; x += Step) {
            const uint8_t *pixel = pixels + x * 4;
            if (pixel[2] > 200 && pixel[1] < 60 && pixel[0] < 60)
                ++red;
        }
    }
    return answered ? red : -1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, &options) || options.samples <= 0) {
        std::fprintf(stderr, "use: %s [--samples N] [--timeout S] -- COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;
    if (screen->root_depth != 24 && screen->root_depth != 32) {
        std::fprintf(stderr, "the screen must have 24 or 32 bits per pixel\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        // Only the time goes to standard output.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execvp(options.command[0], options.command);
        std::perror(options.command[0]);
        _exit(127);
    }

    double seconds = -1;
    bool ended = false;
    for (;;) {
        const int red = redSamples(connection, screen);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (red >= options.samples) {
            seconds = elapsed;
            break;
        }
        ended = waitpid(child, nullptr, WNOHANG) == child;
        if (ended || elapsed > options.timeoutSeconds)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    if (seconds >= 0)
        std::printf("%.3f\n", seconds);
    else
        std::printf(ended ? "ended\n" : "timeout\n");
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    xcb_disconnect(connection);
    return 0;
}
