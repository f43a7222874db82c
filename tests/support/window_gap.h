#pragma once
// How the window thread fares while a long operation runs: a 20 ms timer on
// it records when it fired, so that its longest stretch without firing
// within the slow steps can be read, and whether a wait form was on the
// screen meanwhile. The slow steps note their stretch in a SlowStretch. The
// slow line host stands in for an engine that works a while before each of
// its first output lines: the wait happens on the thread that reads the lines
// (the window thread, when the work runs there).
#include "db/common/file_ops.h"
#include "platform/durable_file.h"
#include "platform/firebird/query.h"
#include "ui/progress_dialog.h"
#include "ui/qt_desktop_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace hxtest {

using SteadyTime = std::chrono::steady_clock::time_point;

// From the start of the first slow step to the end of the last one (any thread).
class SlowStretch {
public:
    template <class F>
    auto Run(F step)
    {
        Note();
        struct End {
            SlowStretch& s;
            ~End() { s.Note(); }
        } end{*this};
        return step();
    }
    bool Ran() const { return from_.has_value(); }
    SteadyTime From() const { return from_.value_or(SteadyTime{}); }
    SteadyTime To() const { return to_.value_or(SteadyTime{}); }
    int Steps() const { return steps_ / 2; }

private:
    void Note()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (!from_) from_ = now;
        to_ = now;
        ++steps_;
    }
    std::mutex mutex_;
    std::optional<SteadyTime> from_, to_;
    int steps_ = 0;
};

struct WindowGap {
    std::vector<SteadyTime> fired;
    bool waitFormShown = false;

    template <class F>
    auto Watch(F call)
    {
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            fired.push_back(std::chrono::steady_clock::now());
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TxProgressForm*>(w) && w->isVisible()) waitFormShown = true;
        });
        timer.start();
        return call();
    }
    // The longest stretch without a firing within the slow steps, in ms.
    long long LongestWithin(const SlowStretch& slow) const
    {
        auto previous = slow.From();
        std::chrono::steady_clock::duration gap{};
        for (SteadyTime t : fired) {
            if (t <= slow.From()) continue;
            if (t > slow.To()) break;
            gap = std::max(gap, t - previous);
            previous = t;
        }
        gap = std::max(gap, slow.To() - previous);
        return std::chrono::duration_cast<std::chrono::milliseconds>(gap).count();
    }
};

class SlowLineHost : public QtDesktopHost {
public:
    SlowLineHost(int slowLines, int ms) : left_(slowLines), ms_(ms) {}
    void ProcessMessages() override
    {
        if (left_.fetch_sub(1) > 0) stretch.Run([this] { std::this_thread::sleep_for(std::chrono::milliseconds(ms_)); });
        QtDesktopHost::ProcessMessages();
    }
    SlowStretch stretch;

private:
    std::atomic<int> left_;
    int ms_;
};

// Installs a slow line host for the scope; the host as it was comes back.
class ScopedSlowLines {
public:
    ScopedSlowLines(int slowLines, int ms)
        : host_(std::make_shared<SlowLineHost>(slowLines, ms)), previous_(SetDesktopHost(host_))
    {
    }
    ~ScopedSlowLines() { SetDesktopHost(previous_); }
    ScopedSlowLines(const ScopedSlowLines&) = delete;
    ScopedSlowLines& operator=(const ScopedSlowLines&) = delete;
    const SlowStretch& Stretch() const { return host_->stretch; }

private:
    std::shared_ptr<SlowLineHost> host_;
    std::shared_ptr<IDesktopHost> previous_;
};

// The desktop host of the program (its long waits run through the window
// runner) for the scope; the host as it was comes back.
class ScopedWindowHost {
public:
    ScopedWindowHost() : previous_(SetDesktopHost(std::make_shared<QtDesktopHost>())) {}
    ~ScopedWindowHost() { SetDesktopHost(previous_); }
    ScopedWindowHost(const ScopedWindowHost&) = delete;
    ScopedWindowHost& operator=(const ScopedWindowHost&) = delete;

private:
    std::shared_ptr<IDesktopHost> previous_;
};

// Slows every call whose text holds one of the markers by ms, each on its
// own stretch, and counts those made on the window thread (the core of the
// scoped observers below).
class SlowMatches {
public:
    SlowMatches(std::vector<std::string> markers, int ms) : markers_(std::move(markers)), ms_(ms) {}
    void See(const std::string& text)
    {
        if (std::none_of(markers_.begin(), markers_.end(),
                         [&](const std::string& m) { return text.find(m) != std::string::npos; }))
            return;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++onWindowThread_;
        SlowStretch* slow = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slow = &stretches_.emplace_back();
        }
        slow->Run([this] { std::this_thread::sleep_for(std::chrono::milliseconds(ms_)); });
    }
    const std::deque<SlowStretch>& Stretches() const { return stretches_; }
    int OnWindowThread() const { return onWindowThread_; }
    // The longest gap of the window within any of the slowed calls.
    long long LongestGap(const WindowGap& gap) const
    {
        long long longest = 0;
        for (const SlowStretch& s : stretches_) longest = std::max(longest, gap.LongestWithin(s));
        return longest;
    }

private:
    std::vector<std::string> markers_;
    int ms_;
    std::mutex mutex_;
    std::deque<SlowStretch> stretches_;
    std::atomic<int> onWindowThread_{0};
};

// For its scope every statement that holds one of the markers is slowed.
class ScopedSlowStatements : public SlowMatches {
public:
    ScopedSlowStatements(std::vector<std::string> markers, int ms)
        : SlowMatches(std::move(markers), ms),
          previous_(platform::fb::SetStatementObserver([this](const std::string& sql) { See(sql); }))
    {
    }
    ~ScopedSlowStatements() { platform::fb::SetStatementObserver(previous_); }
    ScopedSlowStatements(const ScopedSlowStatements&) = delete;
    ScopedSlowStatements& operator=(const ScopedSlowStatements&) = delete;

private:
    platform::fb::StatementObserver previous_;
};

// For its scope every flush to the disk of a file whose path holds one of
// the markers is slowed (a flush after a large write waits for the disk).
class ScopedSlowSyncs : public SlowMatches {
public:
    ScopedSlowSyncs(std::vector<std::string> markers, int ms)
        : SlowMatches(std::move(markers), ms), previous_(platform::SetSyncObserver([this](const std::string& path) { See(path); }))
    {
    }
    ~ScopedSlowSyncs() { platform::SetSyncObserver(previous_); }
    ScopedSlowSyncs(const ScopedSlowSyncs&) = delete;
    ScopedSlowSyncs& operator=(const ScopedSlowSyncs&) = delete;

private:
    platform::SyncObserver previous_;
};

// For its scope every file copy, move, removal, folder made and server file
// request whose text (file_ops.h) holds one of the markers is slowed, as a slow
// medium or a busy server would be.
class ScopedSlowFileOperations : public SlowMatches {
public:
    ScopedSlowFileOperations(std::vector<std::string> markers, int ms)
        : SlowMatches(std::move(markers), ms), previous_(SetFileOperationObserver([this](const std::string& what) { See(what); }))
    {
    }
    ~ScopedSlowFileOperations() { SetFileOperationObserver(previous_); }
    ScopedSlowFileOperations(const ScopedSlowFileOperations&) = delete;
    ScopedSlowFileOperations& operator=(const ScopedSlowFileOperations&) = delete;

private:
    FileOperationObserver previous_;
};

}  // namespace hxtest
