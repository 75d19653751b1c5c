// A first-in first-out queue that threads share: a mutex and two condition variables, with an optional
// capacity. Takers and putters wait on the condition variables, never by spinning, and every wait can
// be bounded so that a worker still gets to look at its stop flag.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class BlockingQueue {
public:
    // capacity 0: unbounded.
    explicit BlockingQueue(std::size_t capacity = 0) : _capacity(capacity) {}

    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    // Appends `item`, waiting for room as long as it takes when the queue is bounded.
    void put(T item)
    {
        std::unique_lock lock(_mutex);
        _room.wait(lock, [this] { return !_full(); });
        _push(std::move(item), lock);
    }

    // Appends `item` when room comes within `timeout`; false (and the item dropped) otherwise.
    template <typename Rep, typename Period>
    bool put_for(T item, std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock lock(_mutex);
        if (!_room.wait_for(lock, timeout, [this] { return !_full(); }))
            return false;
        _push(std::move(item), lock);
        return true;
    }

    // The oldest item, waiting at most `timeout` for one.
    template <typename Rep, typename Period>
    std::optional<T> take_for(std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock lock(_mutex);
        if (!_filled.wait_for(lock, timeout, [this] { return !_items.empty(); }))
            return std::nullopt;
        return _pop(lock);
    }

    // The oldest item if there is one; never waits.
    std::optional<T> try_take()
    {
        std::unique_lock lock(_mutex);
        if (_items.empty())
            return std::nullopt;
        return _pop(lock);
    }

    // Discards every item.
    void clear()
    {
        std::unique_lock lock(_mutex);
        _items.clear();
        lock.unlock();
        _room.notify_all();
    }

    bool full() const
    {
        std::lock_guard lock(_mutex);
        return _full();
    }

    std::size_t size() const
    {
        std::lock_guard lock(_mutex);
        return _items.size();
    }

private:
    bool _full() const { return _capacity != 0 && _items.size() >= _capacity; }

    void _push(T&& item, std::unique_lock<std::mutex>& lock)
    {
        _items.push_back(std::move(item));
        lock.unlock();
        _filled.notify_one();
    }

    T _pop(std::unique_lock<std::mutex>& lock)
    {
        T item = std::move(_items.front());
        _items.pop_front();
        lock.unlock();
        _room.notify_one();
        return item;
    }

    const std::size_t _capacity;
    mutable std::mutex _mutex;
    std::condition_variable _filled;  // an item arrived
    std::condition_variable _room;    // an item left
    std::deque<T> _items;
};
