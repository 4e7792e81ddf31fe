#include "amstream/packet_queue.h"

#include <utility>

namespace platform::amstream {

void PacketQueue::Push(PacketPtr packet) {
    std::lock_guard lock(mutex_);
    bytes_ += packet->size;
    packets_.push_back(std::move(packet));
}

PacketPtr PacketQueue::Pop() {
    std::lock_guard lock(mutex_);
    if (packets_.empty()) {
        return nullptr;
    }
    PacketPtr packet = std::move(packets_.front());
    packets_.pop_front();
    bytes_ -= packet->size;
    return packet;
}

void PacketQueue::EndWith(bool drain, HRESULT result) {
    std::lock_guard lock(mutex_);
    if (!end_.ended) {
        end_ = {.ended = true, .drain = drain, .result = result};
    }
}

std::size_t PacketQueue::Size() const {
    std::lock_guard lock(mutex_);
    return packets_.size();
}

bool PacketQueue::Full() const {
    std::lock_guard lock(mutex_);
    return packets_.size() >= maxPackets_ || bytes_ >= maxBytes_;
}

PacketQueue::End PacketQueue::Ended() const {
    std::lock_guard lock(mutex_);
    return end_;
}

}  // namespace platform::amstream
