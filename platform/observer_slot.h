#pragma once
// One replaceable observer of a diagnostic tap (the statements a query
// executes, the files flushed to the disk): set from any thread, called on
// the thread that notifies, outside the slot's lock.
#include <functional>
#include <mutex>
#include <utility>

namespace platform {

template <class Arg>
class ObserverSlot {
public:
    using Observer = std::function<void(const Arg&)>;
    // The previous observer; an empty one removes it.
    Observer Set(Observer observer)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Observer previous = std::move(observer_);
        observer_ = std::move(observer);
        return previous;
    }
    // make() gives the argument; it is called only when an observer is set.
    template <class Make>
    void Notify(Make make)
    {
        Observer o;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!observer_) return;
            o = observer_;
        }
        o(make());
    }

private:
    std::mutex mutex_;
    Observer observer_;
};

}  // namespace platform
