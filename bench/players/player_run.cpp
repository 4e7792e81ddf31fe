// player_run: plays one movie with one player for a fixed wall time and prints what it
// cost and how it looked, as one line of key=value fields.
//
//   player_run --sampler PATH --movie WxH --fit WxH --frames N --fps F --seconds S
//              --log PREFIX --quit button|key:NAME|key:ctrl+NAME [--xserver-pid PID]
//              [--dir DIR] -- COMMAND [ARGS...]
//
// The screen sampler is started first and the player after it; after S seconds the quit
// input is sent through XTest (a button press and release, or a key), and the player's end
// is waited for. CPU time comes from /proc/PID/stat, sampled every 50 ms, between one
// second after the first frame and the quit input; peak memory from wait4. Every time is
// on CLOCK_MONOTONIC, the sampler's clock too.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame_log.h"

namespace {

std::int64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepMicros(std::int64_t micros) {
    if (micros > 0) {
        timespec ts{static_cast<time_t>(micros / 1000000),
                    static_cast<long>(micros % 1000000) * 1000};
        nanosleep(&ts, nullptr);
    }
}

// utime + stime of a process in clock ticks; -1 once it is gone.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) {
        return -1;
    }
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // Fields after the name start at the state (3); utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && (fields >> field); ++i) {
        if (i == 14) {
            utime = std::atoll(field.c_str());
        } else if (i == 15) {
            stime = std::atoll(field.c_str());
        }
    }
    return utime + stime;
}

struct CpuSample {
    std::int64_t micros = 0;
    long long player = 0;
    long long server = 0;
};

pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, int stdoutFd) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    setpgid(0, 0);
    if (stdoutFd >= 0) {
        dup2(stdoutFd, STDOUT_FILENO);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        _exit(126);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Sends the quit input; returns the time of the event that should end the player (the
// button's release, the key's press).
std::int64_t SendQuit(Display* dpy, const std::string& quit) {
    if (quit == "button") {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        SleepMicros(30000);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        return NowMicros();
    }
    std::string key = quit.substr(4);
    const bool ctrl = key.rfind("ctrl+", 0) == 0;
    if (ctrl) {
        key = key.substr(5);
    }
    const KeyCode control = XKeysymToKeycode(dpy, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(key.c_str()));
    if (ctrl) {
        XTestFakeKeyEvent(dpy, control, True, CurrentTime);
    }
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XSync(dpy, False);
    const std::int64_t pressed = NowMicros();
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (ctrl) {
        XTestFakeKeyEvent(dpy, control, False, CurrentTime);
    }
    XSync(dpy, False);
    return pressed;
}

// Waits up to `timeoutMicros` for `pid` to end; true with its status and usage if it did.
bool WaitEnd(pid_t pid, std::int64_t timeoutMicros, int& status, rusage& usage,
             std::int64_t& endedAt) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(timeoutMicros / 1000));
        endedAt = NowMicros();
        close(fd);
        if (ready <= 0) {
            return false;
        }
        return wait4(pid, &status, 0, &usage) == pid;
    }
    // Without pidfds: look every millisecond.
    const std::int64_t deadline = NowMicros() + timeoutMicros;
    while (NowMicros() < deadline) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            endedAt = NowMicros();
            return true;
        }
        SleepMicros(1000);
    }
    return false;
}

int Usage() {
    std::fputs(
        "usage: player_run --sampler PATH --movie WxH --fit WxH --frames N --fps F --seconds S\n"
        "                  --log PREFIX --quit button|key:NAME [--xserver-pid PID] [--dir DIR]\n"
        "                  -- COMMAND [ARGS...]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sampler, movie, fit, logPrefix, quit = "button", dir;
    int frames = 0;
    double fps = 0;
    double seconds = 20;
    pid_t server = 0;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            return Usage();
        }
        const char* value = argv[++i];
        if (opt == "--sampler") {
            sampler = value;
        } else if (opt == "--movie") {
            movie = value;
        } else if (opt == "--fit") {
            fit = value;
        } else if (opt == "--frames") {
            frames = std::atoi(value);
        } else if (opt == "--fps") {
            fps = std::atof(value);
        } else if (opt == "--seconds") {
            seconds = std::atof(value);
        } else if (opt == "--log") {
            logPrefix = value;
        } else if (opt == "--quit") {
            quit = value;
        } else if (opt == "--xserver-pid") {
            server = static_cast<pid_t>(std::atoi(value));
        } else if (opt == "--dir") {
            dir = value;
        } else {
            return Usage();
        }
    }
    if (i >= argc || sampler.empty() || movie.empty() || fit.empty() || frames <= 0 || fps <= 0 ||
        logPrefix.empty() || (quit != "button" && quit.rfind("key:", 0) != 0)) {
        return Usage();
    }
    const std::vector<std::string> command(argv + i, argv + argc);

    Display* dpy = XOpenDisplay(nullptr);
    int ev = 0, er = 0, major = 0, minor = 0;
    if (dpy == nullptr || !XTestQueryExtension(dpy, &ev, &er, &major, &minor)) {
        std::fprintf(stderr, "player_run: no display with XTest\n");
        return 1;
    }

    // The sampler first: it says "ready" once it reads the screen.
    const std::string frameLog = logPrefix + ".frames";
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return 1;
    }
    const pid_t samplerPid =
        Spawn({sampler, "--movie", movie, "--fit", fit, "--out", frameLog}, "", pipeFds[1]);
    close(pipeFds[1]);
    char ready[16] = {};
    if (read(pipeFds[0], ready, sizeof ready - 1) <= 0 || std::strncmp(ready, "ready", 5) != 0) {
        std::fprintf(stderr, "player_run: the screen sampler did not start\n");
        return 1;
    }
    close(pipeFds[0]);

    const int stderrLog = open((logPrefix + ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(stderrLog, STDERR_FILENO);
    const std::int64_t started = NowMicros();
    const pid_t player = Spawn(command, dir, stderrLog);
    dup2(savedStderr, STDERR_FILENO);
    close(stderrLog);

    std::vector<CpuSample> cpu;
    const std::int64_t quitAt = started + static_cast<std::int64_t>(seconds * 1e6);
    while (NowMicros() < quitAt) {
        const long long ticks = CpuTicks(player);
        if (ticks < 0) {
            break;
        }
        cpu.push_back({NowMicros(), ticks, server > 0 ? CpuTicks(server) : 0});
        SleepMicros(std::min<std::int64_t>(50000, quitAt - NowMicros()));
    }
    const long long lastPlayer = CpuTicks(player);
    const long long lastServer = server > 0 ? CpuTicks(server) : 0;
    const std::int64_t lastCpuAt = NowMicros();

    int status = 0;
    rusage usage{};
    std::int64_t endedAt = 0;
    bool died = wait4(player, &status, WNOHANG, &usage) == player;
    std::int64_t quitSent = NowMicros();
    bool ended = died;
    if (!died) {
        quitSent = SendQuit(dpy, quit);
        ended = WaitEnd(player, 5'000'000, status, usage, endedAt);
        if (!ended) {
            kill(-player, SIGKILL);
            wait4(player, &status, 0, &usage);
        }
    }
    kill(samplerPid, SIGTERM);
    waitpid(samplerPid, nullptr, 0);

    std::vector<kel::bench::Sighting> log;
    long polls = 0;
    std::int64_t maxGap = 0;
    kel::bench::ReadLog(frameLog, log, polls, maxGap);
    const double period = 1e6 / fps;
    const kel::bench::LogSummary s = kel::bench::Summarise(log, frames, period, started, quitSent);

    // CPU from a second after the first frame (start-up excluded) to the quit input.
    double cpuRate = NAN;
    double serverRate = NAN;
    const long hz = sysconf(_SC_CLK_TCK);
    if (s.firstFrameMicros >= 0 && lastPlayer >= 0) {
        for (const CpuSample& c : cpu) {
            if (c.micros >= s.firstFrameMicros + 1'000'000) {
                const double wall = static_cast<double>(lastCpuAt - c.micros) / 1e6;
                if (wall > 1.0) {
                    cpuRate = static_cast<double>(lastPlayer - c.player) / hz / wall;
                    serverRate = static_cast<double>(lastServer - c.server) / hz / wall;
                }
                break;
            }
        }
    }

    const auto ms = [](std::int64_t micros) { return static_cast<double>(micros) / 1000.0; };
    double worstStall = NAN;
    for (double v : s.stallMs) {
        worstStall =
            std::isnan(worstStall) || std::fabs(v) > std::fabs(worstStall) ? v : worstStall;
    }
    std::string stalls;
    for (double v : s.stallMs) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%.1f", stalls.empty() ? "" : ",", v);
        stalls += buf;
    }
    std::printf(
        "cpu=%.4f xserver_cpu=%.4f maxrss_kb=%ld first_frame_ms=%.1f first_number=%d "
        "wraps=%d complete_passes=%d missing=%d stall_ms=%.1f stalls=%s frame_err_p50_ms=%.1f "
        "frame_err_p99_ms=%.1f quit_ms=%.1f exit=%s polls=%ld poll_gap_max_ms=%.1f\n",
        cpuRate, serverRate, usage.ru_maxrss,
        s.firstFrameMicros >= 0 ? ms(s.firstFrameMicros - started) : NAN, s.firstNumber, s.wraps,
        s.completePasses, s.missingFrames, worstStall, stalls.empty() ? "-" : stalls.c_str(),
        kel::bench::Percentile(s.frameErrorMs, 50), kel::bench::Percentile(s.frameErrorMs, 99),
        died ? NAN : (ended ? ms(endedAt - quitSent) : NAN),
        died                ? "died-early"
        : !ended            ? "killed"
        : WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)).c_str()
                            : "signal",
        polls, ms(maxGap));
    XCloseDisplay(dpy);
    return 0;
}
