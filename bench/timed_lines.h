#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/external_programs.h"

extern char** environ;

namespace halvera::bench {

// The wall-clock time now in seconds since the epoch: the clock tcpdump stamps frames with, so
// that a line's arrival and a frame's capture compare.
inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One line a program wrote, with the wall-clock time it was read.
struct TimedLine {
    double at = 0;
    std::string text;
};

// A program started directly (no shell) by the calling thread, so in its network namespace,
// with its standard output and error read line by line as they come and each line stamped on
// arrival. Stopped (SIGTERM, then SIGKILL) with the object.
class TimedLines {
  public:
    // `environment` entries ("NAME=value") replace or join the bench's own.
    explicit TimedLines(const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment = {}) {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            bool replaced = false;
            for (const auto& own : environment) {
                replaced = replaced ||
                           text.substr(0, text.find('=') + 1) == own.substr(0, own.find('=') + 1);
            }
            if (!replaced) {
                entries.push_back(text);
            }
        }
        entries.insert(entries.end(), environment.begin(), environment.end());
        std::vector<char*> args;
        std::vector<char*> envp;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        for (const auto& e : entries) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        args.push_back(nullptr);
        envp.push_back(nullptr);
        if (const std::string refusal = test::StartRefusal(argv); !refusal.empty()) {
            std::fprintf(stderr, "%s\n", refusal.c_str());
            return;
        }
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        if (m_pid < 0) {
            close(out[0]);
            return;
        }
        m_reader = std::thread([this, fd = out[0]] { Read(fd); });
    }
    ~TimedLines() {
        Stop();
        if (m_reader.joinable()) {
            m_reader.join();
        }
    }
    TimedLines(const TimedLines&) = delete;
    TimedLines& operator=(const TimedLines&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }

    // Ends the program: SIGTERM, SIGKILL after five seconds.
    void Stop() {
        if (m_pid <= 0 || m_reaped) {
            return;
        }
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_reaped = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }

    std::vector<TimedLine> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    // The first line read at or after `since` that holds every one of `parts`; its time, or a
    // negative number when none came within `wait` seconds.
    double WaitFor(const std::vector<std::string>& parts, double since, double wait) const {
        const double end = WallSeconds() + wait;
        do {
            for (const TimedLine& line : Lines()) {
                if (line.at >= since && HoldsAll(line.text, parts)) {
                    return line.at;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (WallSeconds() < end);
        return -1;
    }

    static bool HoldsAll(const std::string& text, const std::vector<std::string>& parts) {
        for (const auto& part : parts) {
            if (text.find(part) == std::string::npos) {
                return false;
            }
        }
        return true;
    }

  private:
    void Read(int fd) {
        std::string pending;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            const double at = WallSeconds();
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back({at, pending.substr(0, end)});
                pending.erase(0, end + 1);
            }
        }
        close(fd);
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    mutable std::mutex m_mutex;
    std::vector<TimedLine> m_lines;
    std::thread m_reader;
};

}  // namespace halvera::bench
