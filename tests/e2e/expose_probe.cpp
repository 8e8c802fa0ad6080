// How long a window takes to paint a part of itself again once another window that
// covered it goes away: the answer of its event loop, timed from outside.
//
//   expose_probe X Y WIDTH HEIGHT [TIMEOUT_MS]
//
// Takes the screen's pixels of the rectangle, covers it with a window of its own,
// removes that window, and polls the rectangle until it shows the same pixels as
// before. Prints the milliseconds from the removal to that moment; exit status 0, or
// 1 when the rectangle was not painted again within the timeout (5000 ms), 2 on
// wrong arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<unsigned long> Pixels(Display* display, Window root, int x, int y, int w, int h) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) pixels.push_back(XGetPixel(image, i, j));
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: expose_probe X Y WIDTH HEIGHT [TIMEOUT_MS]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const int timeoutMs = argc > 5 ? std::atoi(argv[5]) : 5000;
    // Closed on every way out, so that a leak checker sees the probe end clean.
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display* display = connection.get();
    if (!display || w <= 0 || h <= 0) return 2;
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> before = Pixels(display, root, x, y, w, h);

    // A black window over the rectangle, past the window manager.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(display, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                       &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Pixels(display, root, x, y, w, h) == before) {
        std::fprintf(stderr, "expose_probe: covering the rectangle changed nothing\n");
        return 2;
    }

    XUnmapWindow(display, cover);
    XSync(display, False);
    const auto removed = Clock::now();
    for (;;) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - removed).count();
        if (Pixels(display, root, x, y, w, h) == before) {
            std::printf("%.1f\n", ms);
            return 0;
        }
        if (ms > timeoutMs) {
            std::printf("%.1f\n", ms);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}
