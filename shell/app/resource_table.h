#pragma once

// Resources that outlive one command (open files, HTTP requests in flight),
// kept under numeric ids that the page holds.  Thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kt::shell {

using ResourceId = std::uint32_t;

class Resource {
public:
    virtual ~Resource() = default;
    // Called when the page closes the resource; the object is then released
    // as soon as no command holds it any more.
    virtual void close() {}
};

class ResourceTable {
public:
    ResourceId add(std::shared_ptr<Resource> resource) {
        std::lock_guard lock(mutex_);
        ResourceId id = next_id_++;
        resources_.emplace(id, std::move(resource));
        return id;
    }

    // The resource under `id` if it is a T.
    template <class T>
    std::shared_ptr<T> get(ResourceId id) const {
        std::lock_guard lock(mutex_);
        auto it = resources_.find(id);
        if (it == resources_.end()) return nullptr;
        return std::dynamic_pointer_cast<T>(it->second);
    }

    // Removes and closes the resource; false when there was none.
    bool close(ResourceId id) {
        std::shared_ptr<Resource> resource;
        {
            std::lock_guard lock(mutex_);
            auto it = resources_.find(id);
            if (it == resources_.end()) return false;
            resource = std::move(it->second);
            resources_.erase(it);
        }
        resource->close();
        return true;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return resources_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<ResourceId, std::shared_ptr<Resource>> resources_;
    ResourceId next_id_ = 1;
};

}  // namespace kt::shell
