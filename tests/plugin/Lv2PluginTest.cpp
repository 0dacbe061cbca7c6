// The LV2 instance as a host drives it: features, ports written before every block,
// blocks longer than announced, and states saved and restored, including those of
// earlier versions, whose values lived in the state alone.

#include "plugin/lv2/Lv2Instance.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using vantrel::lv2::Instance;

struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                              auto& known = static_cast<UridMap*> (handle)->ids;
                              return known.emplace (uri, static_cast<LV2_URID> (known.size() + 1)).first->second;
                          } };
};

// What a host keeps of a saved state: key -> (type, bytes).
struct SavedState
{
    std::map<uint32_t, std::pair<uint32_t, std::string>> values;

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        static_cast<SavedState*> (handle)->values[key] = { type, std::string (static_cast<const char*> (value), size) };
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& values = static_cast<SavedState*> (handle)->values;
        const auto found = values.find (key);
        if (found == values.end())
            return nullptr;
        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD;
        return found->second.second.data();
    }
};

// A host with every port connected to buffers of its own.
struct Host
{
    UridMap map;
    std::unique_ptr<Instance> instance;
    std::map<std::string, float> controls;
    std::array<std::vector<float>, 4> audio;

    explicit Host (int announcedBlockLength = 0)
    {
        const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
        const int32_t length = announcedBlockLength;
        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, map.feature.map (&map, LV2_BUF_SIZE__maxBlockLength), sizeof length,
              map.feature.map (&map, LV2_ATOM__Int), &length },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const LV2_Feature* withOptions[] = { &mapFeature, &optionsFeature, nullptr };
        const LV2_Feature* withoutOptions[] = { &mapFeature, nullptr };

        instance = Instance::create (48000.0, announcedBlockLength > 0 ? withOptions : withoutOptions);
        for (const auto& port : instance->getPorts())
            if (port.kind != vantrel::lv2::PortKind::audioInput && port.kind != vantrel::lv2::PortKind::audioOutput)
                controls[port.symbol.toStdString()] = port.defaultValue;
        instance->activate();
    }

    float& control (const std::string& symbol) { return controls.at (symbol); }

    float live (const char* id) { return instance->getProcessor().parameters.getRawParameterValue (id)->load(); }

    // One block of a steady tone at -12 dBFS; returns the left output.
    std::vector<float> run (uint32_t frames)
    {
        for (auto& channel : audio)
            channel.assign (frames, 0.0f);
        for (uint32_t i = 0; i < frames; ++i)
            audio[0][i] = audio[1][i] = 0.25f * static_cast<float> (std::sin (0.05 * i));

        for (const auto& port : instance->getPorts())
        {
            void* data = &controls[port.symbol.toStdString()];
            if (port.kind == vantrel::lv2::PortKind::audioInput)
                data = audio[static_cast<size_t> (port.channel)].data();
            else if (port.kind == vantrel::lv2::PortKind::audioOutput)
                data = audio[2 + static_cast<size_t> (port.channel)].data();
            instance->connect (port.index, data);
        }
        instance->run (frames);
        return audio[2];
    }

    SavedState save()
    {
        SavedState state;
        EXPECT_EQ (instance->save (SavedState::store, &state), LV2_STATE_SUCCESS);
        return state;
    }

    LV2_State_Status restore (SavedState& state) { return instance->restore (SavedState::retrieve, &state); }

    uint32_t urid (const std::string& uri) { return map.feature.map (&map, uri.c_str()); }
};

TEST (Lv2Instance, NeedsOnlyTheUridMap)
{
    const LV2_Feature* none[] = { nullptr };
    EXPECT_EQ (Instance::create (48000.0, none), nullptr);

    Host host; // no options: the fallback block length
    EXPECT_EQ (host.instance->getBlockLength(), Instance::kFallbackBlockLength);
    EXPECT_EQ (Host (256).instance->getBlockLength(), 256);
}

// A host that announces no length, or sends more than it announced, gets its block
// processed in pieces: the output is the same as in blocks of any other size.
TEST (Lv2Instance, BlocksLongerThanAnnouncedAreProcessedWhole)
{
    Host small (64), unannounced;
    small.control ("fetInput") = unannounced.control ("fetInput") = 18.0f;
    const auto a = small.run (10000);
    const auto b = unannounced.run (10000);
    EXPECT_EQ (a, b);
    EXPECT_GT (unannounced.controls.at ("gainReduction"), 3.0f);
}

// A port counts when its value changes: a host writing the same value every block
// never undoes what the editor or a program set, and a new value always wins.
TEST (Lv2Instance, APortValueIsAppliedWhenItChanges)
{
    Host host (512);
    host.control ("attack") = 6.0f;
    host.run (512);
    EXPECT_EQ (host.live ("attack"), 6.0f);

    host.instance->getProcessor().setCurrentProgram (4); // a program chosen in the editor
    const float programAttack = host.live ("attack");
    ASSERT_NE (programAttack, 6.0f);
    host.run (512);
    EXPECT_EQ (host.live ("attack"), programAttack);

    host.control ("attack") = 2.0f;
    host.run (512);
    EXPECT_EQ (host.live ("attack"), 2.0f);

    struct Case
    {
        const char* symbol;
        float written, applied;
    };
    for (const auto& c : { Case { "ratio", 2.6f, 3.0f }, Case { "ratio", 9.0f, 4.0f }, Case { "clean", 0.2f, 1.0f },
                           Case { "fetInput", 99.0f, 36.0f }, Case { "mix", -1.0f, 0.0f } })
    {
        host.control (c.symbol) = c.written;
        host.run (64);
        EXPECT_EQ (host.live (c.symbol), c.applied) << c.symbol << " written as " << c.written;
    }

    host.control ("release") = std::numeric_limits<float>::quiet_NaN();
    const float before = host.live ("release");
    host.run (64);
    EXPECT_EQ (host.live ("release"), before) << "a value that is not a number changes nothing";
}

// A project saved by 0.9.1 kept its values in the state alone; the host's ports stand at
// their defaults when it is reopened. Restoring it keeps every saved value, and saving
// again says the ports do not hold them, so the next reopening keeps them too.
TEST (Lv2Instance, AStateOfAnEarlierVersionKeepsItsValuesOverThePorts)
{
    std::ifstream file (VANTREL_FIXTURES_DIR "/0.9.1/lv2-state.ttl");
    std::stringstream text;
    text << file.rdbuf();
    const auto ttl = text.str();
    const auto start = ttl.find ("StateString> \"") + 14;
    const auto blob = ttl.substr (start, ttl.find ('"', start) - start);

    Host host (512);
    SavedState old;
    old.values[host.urid (JucePlugin_LV2URI ":StateString")] = { host.urid (LV2_ATOM__String), blob + '\0' };
    ASSERT_EQ (host.restore (old), LV2_STATE_SUCCESS);
    for (int i = 0; i < 3; ++i)
        host.run (512);

    EXPECT_NEAR (host.live ("fetInput"), 7.5f, 1.0e-5f);
    EXPECT_EQ (host.live ("ratio"), 4.0f);
    EXPECT_EQ (host.live ("clean"), 1.0f);
    EXPECT_EQ (host.live ("inputTrimDb"), -3.5f);

    auto saved = host.save();
    EXPECT_EQ (saved.values.count (host.urid (JucePlugin_LV2URI ":PortsHoldValues")), 0u);

    // A later change of a port still counts.
    host.control ("attack") = 7.0f;
    host.run (64);
    EXPECT_EQ (host.live ("attack"), 7.0f);
}

// A state saved while the ports held the values lets them count again on restore, so
// that automation at the start of a reopened project applies from the first block.
TEST (Lv2Instance, AStateWhoseValuesThePortsHoldLetsThePortsCount)
{
    Host first (512);
    first.control ("fetOutput") = -3.0f;
    first.run (512);
    auto saved = first.save();
    EXPECT_EQ (saved.values.count (first.urid (JucePlugin_LV2URI ":PortsHoldValues")), 1u);

    Host second (512);
    second.control ("fetOutput") = 2.0f; // as the host's automation has it
    ASSERT_EQ (second.restore (saved), LV2_STATE_SUCCESS);
    second.run (512);
    EXPECT_EQ (second.live ("fetOutput"), 2.0f);

    SavedState portsOnly; // a preset that only sets ports leaves the parameters to them
    EXPECT_EQ (second.restore (portsOnly), LV2_STATE_ERR_NO_PROPERTY);
}

// What the UI's timer passes on, both ways: port changes reach the editor's listeners
// (and are not written back to the host as if the editor had made them), and what the
// editor or a program changed is written to the host's ports, so its controls follow.
TEST (Lv2Instance, PortsAndEditorStayInStepBothWays)
{
    struct Heard final : juce::AudioProcessorParameter::Listener
    {
        std::vector<int> indexes;
        void parameterValueChanged (int index, float) override { indexes.push_back (index); }
        void parameterGestureChanged (int, bool) override {}
    } heard;

    Host host (512);
    auto& processor = host.instance->getProcessor();
    auto* attack = processor.parameters.getParameter ("attack");
    attack->addListener (&heard);

    host.control ("attack") = 6.5f;
    host.run (512);
    EXPECT_TRUE (heard.indexes.empty()) << "the audio thread tells no listener";
    host.instance->notifyParametersChangedByPorts();
    EXPECT_EQ (heard.indexes.size(), 1u);

    std::map<uint32_t, float> written;
    const auto collect = [&written] (uint32_t port, float value) { written[port] = value; };
    host.instance->forEachValueForHost (collect);
    EXPECT_TRUE (written.empty()) << "a change the host made is not written back to it";

    processor.setCurrentProgram (4); // chosen in the editor's preset picker
    host.instance->forEachValueForHost (collect);
    std::map<std::string, float> bySymbol;
    for (const auto& [index, value] : written)
        bySymbol[host.instance->getPorts()[index].symbol.toStdString()] = value;
    EXPECT_EQ (bySymbol.size(), 7u) << "every product parameter a program sets";
    EXPECT_EQ (bySymbol.at ("ratio"), 4.0f);
    EXPECT_FLOAT_EQ (bySymbol.at ("fetInput"), 16.5f);
    EXPECT_FLOAT_EQ (bySymbol.at ("mix"), 0.4f);
    attack->removeListener (&heard);

    // The host sets the ports as told: nothing changes, and nothing is applied twice.
    for (const auto& [symbol, value] : bySymbol)
        host.control (symbol) = value;
    const float mix = host.live ("mix");
    host.run (512);
    EXPECT_EQ (host.live ("mix"), mix);
}

// A host applies its preset list by setting the ports; the editor's preset picker then
// shows that preset as the current program.
TEST (Lv2Instance, APresetChosenInTheHostBecomesTheProgram)
{
    Host host (512);
    for (const auto& [symbol, value] : std::map<std::string, float> { { "fetInput", 12.0f },
                                                                      { "fetOutput", 6.0f },
                                                                      { "attack", 5.0f },
                                                                      { "release", 5.0f },
                                                                      { "ratio", 1.0f },
                                                                      { "mix", 1.0f },
                                                                      { "clean", 0.0f } })
        host.control (symbol) = value;
    host.run (512);
    host.instance->notifyParametersChangedByPorts();
    EXPECT_EQ (host.instance->getProcessor().getCurrentProgram(), 3) << "Drums / Vantrel";
}

} // namespace
