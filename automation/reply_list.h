#pragma once

#include <memory>
#include <vector>

struct GameMessage;

// Element records of a reply, kept together with the reply that owns them,
// so that no pointer outlives its record. Each assignment replaces the whole
// content.
template <class T>
class ReplyList {
  public:
    void assign(std::shared_ptr<const GameMessage> reply, std::vector<const T*> records) {
        records_ = std::move(records);
        reply_ = records_.empty() ? nullptr : std::move(reply);
    }
    template <class Owned>
    void assign(std::shared_ptr<const GameMessage> reply,
                const std::vector<std::unique_ptr<Owned>>& owned) {
        std::vector<const T*> records;
        records.reserve(owned.size());
        for (const auto& record : owned)
            if (record) records.push_back(record.get());
        assign(std::move(reply), std::move(records));
    }
    void clear() { assign(nullptr, std::vector<const T*>{}); }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const T& operator[](std::size_t index) const { return *records_[index]; }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

  private:
    std::shared_ptr<const GameMessage> reply_;
    std::vector<const T*> records_;
};
