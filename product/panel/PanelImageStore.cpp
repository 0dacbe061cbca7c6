/*
 * Keeps one store for the process behind a weak pointer, so that acquire returns the living store
 * or builds a new one under a mutex. images decodes each density's set once while holding that
 * density's own mutex, so a concurrent caller blocks until the set exists and then shares it.
 */
#include "product/panel/PanelImageStore.h"

#include <atomic>

namespace vt
{
namespace
{
    std::atomic<int> setsDecoded { 0 };
} // namespace

std::shared_ptr<PanelImageStore> PanelImageStore::acquire()
{
    // The store lives exactly as long as someone holds it; this only finds it.
    static std::mutex lock;
    // Weak, so that the store dies with its last holder and a later acquire starts empty.
    static std::weak_ptr<PanelImageStore> current;

    const std::lock_guard<std::mutex> guard (lock);
    auto store = current.lock();
    if (store == nullptr)
    {
        store = std::make_shared<PanelImageStore>();
        current = store;
    }
    return store;
}

std::shared_ptr<const PanelImages> PanelImageStore::images (bool hiRes, const std::function<void()>& meanwhile)
{
    auto& density = densities[hiRes ? 1 : 0];
    std::unique_lock<std::mutex> guard (density.lock);

    if (density.set == nullptr)
    {
        // The density lock stays held through the decode, and meanwhile is handed to load.
        density.set = std::make_shared<const PanelImages> (PanelImages::load (hiRes, meanwhile));
        ++setsDecoded;
        return density.set;
    }

    auto set = density.set;
    // Unlocked before meanwhile, so that a slow callback never blocks other callers of this
    // density.
    guard.unlock();
    if (meanwhile)
        meanwhile();
    return set;
}

int PanelImageStore::decodedSets() noexcept
{
    return setsDecoded.load();
}

} // namespace vt
