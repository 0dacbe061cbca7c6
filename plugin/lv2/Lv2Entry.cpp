// The LV2 bundle's entry points: the plug-in's descriptor and its UI's.

#include "plugin/lv2/Lv2Instance.h"
#include "plugin/lv2/Lv2Ui.h"

#include <lv2/state/state.h>

#include <cstring>

namespace
{
using vantrel::lv2::Instance;

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

// Fields follow LV2_Descriptor's order: URI, instantiate, connect_port, activate, run, deactivate,
// cleanup, extension_data.
const LV2_Descriptor descriptor {
    JucePlugin_LV2URI,
    [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
        try
        {
            // Instance::create gives null when the host lacks urid:map or the rate is not positive
            // and finite; release hands ownership to the host, which returns it through cleanup's
            // delete.
            return Instance::create (sampleRate, features).release();
        }
        catch (...)
        {
            return nullptr; // out of memory: the host reports that it could not instantiate
        }
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
    [] (LV2_Handle handle) { instanceOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t frames) { instanceOf (handle).run (frames); },
    [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete static_cast<Instance*> (handle); },
    [] (const char* uri) -> const void* {
        // Static, so the pointer returned outlives this call; both callbacks ignore the flags and
        // features and forward to save and restore.
        static const LV2_State_Interface state {
            [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*) {
        return instanceOf (handle).save (store, stateHandle);
            },
            [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t,
                const LV2_Feature* const*) { return instanceOf (handle).restore (retrieve, stateHandle); } };
        // The state interface is the only extension offered; every other URI gets null.
        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
    }
};
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The bundle holds a single plug-in, so only index 0 answers; a host stops at the first null.
    return index == 0 ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &vantrel::lv2::uiDescriptor() : nullptr;
}
