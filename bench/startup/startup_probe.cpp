// Starts one program on the X display and times it from outside:
//   exec -> its first top-level window mapped,
//   exec -> the first drawing into that window (the first frame),
// then, a while after the map, its resident memory. Prints one line:
//   map_ms=... frame_ms=... rss_kb=... pss_kb=... width=... height=...
//
//   startup_probe [--settle SECONDS] [--timeout SECONDS] -- program [args...]
//
// The window is recognised by _NET_WM_PID (the program's, or that of a process
// it started), so windows of other clients on the same display do not count.
// Without a window manager a top-level window is a child of the root window,
// so the root's structure events show its creation and its map; a Damage
// object made at creation reports the first drawing.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

long windowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

long statusField(pid_t pid, const char* path, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + path);
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, keyLength, key) == 0)
            return std::strtol(line.c_str() + keyLength, nullptr, 10);
    }
    return -1;
}

// True when `pid` is `ancestor` or runs below it (the program started through
// a wrapper such as perf or strace).
bool descendsFrom(long pid, pid_t ancestor)
{
    for (int depth = 0; pid > 1 && depth < 8; ++depth) {
        if (pid == ancestor)
            return true;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        // The command name in parentheses may hold blanks; the parent follows its state.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            return false;
        char state = 0;
        long parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2)
            return false;
        pid = parent;
    }
    return false;
}

void stopChild(pid_t child)
{
    kill(child, SIGTERM);
    const double deadline = nowMs() + 3000.0;
    while (nowMs() < deadline) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Windows come and go under us (the child's, and others'); a request about one
// that is gone is no failure of the measurement.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: startup_probe [--settle SECONDS] [--timeout SECONDS] -- program [args...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    double settle = 2.0;
    double timeout = 30.0;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--settle" && first + 1 < argc)
            settle = std::atof(argv[++first]);
        else if (arg == "--timeout" && first + 1 < argc)
            timeout = std::atof(argv[++first]);
        else
            return usage();
    }
    if (first >= argc)
        return usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: cannot open display %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "startup_probe: the X server has no DAMAGE extension\n");
        return 1;
    }
    const int xfd = ConnectionNumber(display);
    fcntl(xfd, F_SETFD, FD_CLOEXEC);
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startup_probe: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "startup_probe: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }

    // Damage objects of the child's candidate windows, made as they are created.
    std::map<Window, Damage> damages;
    Window mapped = None;
    double mapMs = -1.0;
    double frameMs = -1.0;
    int width = 0;
    int height = 0;
    const double deadline = start + timeout * 1000.0;
    while ((mapMs < 0 || frameMs < 0) && nowMs() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const double t = nowMs();
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                const Window w = event.xcreatewindow.window;
                damages[w] = XDamageCreate(display, w, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && event.xmap.event == root && mapped == None) {
                const Window w = event.xmap.window;
                if (descendsFrom(windowPid(display, w, pidAtom), child)) {
                    mapped = w;
                    mapMs = t - start;
                    XWindowAttributes attributes{};
                    if (XGetWindowAttributes(display, w, &attributes)) {
                        width = attributes.width;
                        height = attributes.height;
                    }
                }
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
                XDamageSubtract(display, notify->damage, None, None);
                // Drawing counts once the window is on screen: that is the first frame.
                if (mapped != None && notify->drawable == mapped && frameMs < 0)
                    frameMs = t - start;
            } else if (event.type == DestroyNotify) {
                const auto it = damages.find(event.xdestroywindow.window);
                if (it != damages.end())
                    damages.erase(it);
            }
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startup_probe: %s ended before its window was shown (status %d)\n", argv[first],
                         status);
            return 1;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(xfd, &readable);
        timeval wait{0, 2000};
        select(xfd + 1, &readable, nullptr, nullptr, &wait);
    }
    if (mapMs < 0) {
        std::fprintf(stderr, "startup_probe: no window of %s was mapped within %.0f s\n", argv[first], timeout);
        stopChild(child);
        return 1;
    }

    // Resident memory once start-up has settled, measured from the map.
    const double settleUntil = start + mapMs + settle * 1000.0;
    while (nowMs() < settleUntil) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        usleep(5000);
    }
    const long rss = statusField(child, "/status", "VmRSS:");
    const long pss = statusField(child, "/smaps_rollup", "Pss:");
    stopChild(child);
    for (const auto& [window, damage] : damages)
        XDamageDestroy(display, damage);
    XCloseDisplay(display);

    std::printf("map_ms=%.2f frame_ms=%.2f rss_kb=%ld pss_kb=%ld width=%d height=%d\n", mapMs, frameMs, rss, pss, width,
                height);
    return 0;
}
