// Start-up as the user sees it: from the moment the program is launched to the moment the X server
// reports the first drawing inside its window (X Damage), against two Qt windows launched the same
// way in the same run: a bare one and one showing a label (which pays for the font system, as any
// window with words on it must). Medians of several interleaved runs.
//   Quelmar / the labelled window                                     (goal <= 1.2)
//   the same with the desktop set to GNOME (XDG_CURRENT_DESKTOP=GNOME)  (goal <= 1.2)
// Needs an X server with the Damage extension and no compositor or window manager drawing frames
// (a bare Xvfb): xvfb-run -a -s "-screen 0 1280x1024x24" bench_startup [runs [program]]
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double monotonicMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The two baseline windows, shown at the viewer's size.
int childWindow(int argc, char** argv, bool labelled)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(453, 435);
    if (labelled)
        (new QLabel(QStringLiteral("Quelmar"), &w))->move(20, 20);
    w.show();
    return app.exec();
}

// Watches the whole screen for the first drawing inside a newly mapped top-level window.
class DamageWatch {
public:
    DamageWatch()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_))
            fail("no X server (run under xvfb-run)");
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_damage_id);
        if (!ext || !ext->present)
            fail("the X server has no Damage extension");
        damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        damage_ = xcb_generate_id(conn_);
        xcb_damage_create(conn_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(conn_);
    }
    ~DamageWatch() { xcb_disconnect(conn_); }

    // Launches argv with the given extra environment, and returns the milliseconds from just
    // before the launch to the first damage inside the window it maps (nullopt on a time-out).
    std::optional<double> launch(const std::vector<std::string>& args, const std::vector<std::string>& env)
    {
        drain();
        std::vector<char*> cargs;
        for (const std::string& a : args)
            cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) {
            const std::string s(*e);
            const bool overridden = std::any_of(env.begin(), env.end(), [&](const std::string& o) {
                return s.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
            });
            if (!overridden)
                envStore.push_back(s);
        }
        envStore.insert(envStore.end(), env.begin(), env.end());
        std::vector<char*> cenv;
        for (const std::string& e : envStore)
            cenv.push_back(const_cast<char*>(e.c_str()));
        cenv.push_back(nullptr);

        const double t0 = monotonicMs();
        pid_t pid = 0;
        if (posix_spawn(&pid, cargs[0], nullptr, nullptr, cargs.data(), cenv.data()) != 0)
            fail("cannot launch the program");
        std::optional<double> result;
        std::vector<xcb_window_t> mapped;
        int x = 0, y = 0, w = 0, h = 0;
        const int fd = xcb_get_file_descriptor(conn_);
        while (!result && monotonicMs() - t0 < 20000) {
            pollfd p {fd, POLLIN, 0};
            poll(&p, 1, 50);
            while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
                const int type = ev->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY) {
                    auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                    if (!m->override_redirect && w == 0) {
                        auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, m->window), nullptr);
                        if (g) {
                            x = g->x, y = g->y, w = g->width, h = g->height;
                            free(g);
                        }
                    }
                } else if (type == damageEvent_ && w > 0) {
                    auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
                    const auto& a = d->area;
                    if (a.x < x + w && a.x + a.width > x && a.y < y + h && a.y + a.height > y)
                        result = monotonicMs() - t0;
                }
                free(ev);
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // Let the window's disappearance reach the server before the next run starts.
        usleep(100 * 1000);
        drain();
        return result;
    }

private:
    [[noreturn]] static void fail(const char* why)
    {
        std::fprintf(stderr, "bench_startup: %s\n", why);
        std::exit(2);
    }
    void drain()
    {
        xcb_damage_subtract(conn_, damage_, XCB_NONE, XCB_NONE);
        xcb_flush(conn_);
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_))
            free(ev);
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_damage_damage_t damage_ = 0;
    int damageEvent_ = 0;
};

void report(const char* what, double value, double baseline, double goal)
{
    const double ratio = value / baseline;
    std::printf("%-58s %7.1f ms / %7.1f ms = %5.2fx", what, value, baseline, ratio);
    if (goal > 0)
        std::printf("  (goal <= %.1fx) %s", goal, ratio <= goal ? "ok" : "OVER");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--bare") == 0 || std::strcmp(argv[1], "--label") == 0))
        return childWindow(argc, argv, std::strcmp(argv[1], "--label") == 0);

    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    // A second argument names another program to time in Quelmar's place (an installed copy, say).
    const std::string program = argc > 2 ? argv[2] : QUELMAR_PROGRAM;
    const std::string me(self, size_t(n));

    DamageWatch watch;
    struct Subject {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Subject> subjects = {
        {"bare", {me, "--bare"}}, {"label", {me, "--label"}}, {"quelmar", {program}}};
    // The program's own environment as a desktop session gives it, and the same on a GNOME desktop.
    const std::vector<std::pair<const char*, std::vector<std::string>>> desktops = {
        {"", {"XDG_CURRENT_DESKTOP=", "QT_QPA_PLATFORMTHEME="}},
        {", GNOME desktop", {"XDG_CURRENT_DESKTOP=GNOME", "QT_QPA_PLATFORMTHEME="}}};

    std::printf("launch to the first drawing in the window (X Damage), medians of %d runs\n", runs);
    for (const auto& [desktop, env] : desktops) {
        std::vector<std::vector<double>> times(subjects.size());
        for (int r = 0; r < runs + 1; ++r) {
            for (size_t s = 0; s < subjects.size(); ++s) {
                const std::optional<double> t = watch.launch(subjects[s].args, env);
                if (!t) {
                    std::fprintf(stderr, "bench_startup: %s drew nothing within 20 s\n", subjects[s].name);
                    return 1;
                }
                if (r > 0) // the first round only warms the caches
                    times[s].push_back(*t);
            }
        }
        const double bare = median(times[0]), label = median(times[1]), quelmar = median(times[2]);
        report((std::string("labelled window / bare window") + desktop).c_str(), label, bare, 0);
        report((std::string("Quelmar / labelled window") + desktop).c_str(), quelmar, label, 1.2);
        report((std::string("Quelmar / bare window") + desktop).c_str(), quelmar, bare, 0);
    }
    return 0;
}
