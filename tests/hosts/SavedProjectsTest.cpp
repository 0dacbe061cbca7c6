// Projects saved with earlier versions keep opening: every folder of tests/fixtures
// holds one version's states in the forms hosts keep them, and each is restored into
// a fresh instance of the built plug-in, loaded as a host loads it. The plug-in must
// then hold the version's ten values and program exactly (expected.json).

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using namespace hosted;

struct Version
{
    juce::File folder;
    SavedValues expected;
};

std::vector<Version> savedVersions()
{
    std::vector<Version> versions;
    for (const auto& folder : juce::File (VANTREL_FIXTURES_DIR).findChildFiles (juce::File::findDirectories, false))
    {
        const auto json = juce::JSON::parse (folder.getChildFile ("expected.json"));
        Version version { folder, {} };
        version.expected.program = json.getProperty ("program", -1);
        if (auto* values = json.getProperty ("values", {}).getDynamicObject())
            for (const auto& [id, value] : values->getProperties())
                version.expected.values[id.toString()] = (double) value;
        versions.push_back (version);
    }
    return versions;
}

void expectRestored (juce::AudioPluginInstance& instance, const Version& version, const char* form)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    const auto restored = readState (pluginStateIn (state));
    EXPECT_EQ (restored.program, version.expected.program) << version.folder.getFileName() << " " << form;
    // The plug-in writes each value in the fewest digits of its float ("7.499998"), the
    // older versions in full ("7.499998092651367"): the same float either way.
    ASSERT_EQ (restored.values.size(), version.expected.values.size()) << version.folder.getFileName() << " " << form;
    for (const auto& [id, value] : version.expected.values)
        EXPECT_EQ (restored.values.count (id) != 0 ? static_cast<float> (restored.values.at (id)) : -1.0e9f, static_cast<float> (value))
            << version.folder.getFileName() << " " << form << ": " << id;
}

TEST (SavedProjects, EveryVersionHasItsExpectedValues)
{
    const auto versions = savedVersions();
    ASSERT_FALSE (versions.empty()) << VANTREL_FIXTURES_DIR;
    for (const auto& version : versions)
    {
        EXPECT_EQ (version.expected.values.size(), 10u) << version.folder.getFullPathName();
        EXPECT_GE (version.expected.program, 0) << version.folder.getFullPathName();
    }
}

TEST (SavedProjects, Vst3PresetFilesRestoreIntoTheVst3)
{
    for (const auto& version : savedVersions())
    {
        juce::MemoryBlock preset;
        ASSERT_TRUE (version.folder.getChildFile ("vst3.vstpreset").loadFileAsData (preset)) << version.folder.getFullPathName();

        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = load (format, environment ("VANTREL_VST3_BUNDLE"), error);
        ASSERT_NE (instance, nullptr) << error;

        struct PresetVisitor : juce::ExtensionsVisitor
        {
            explicit PresetVisitor (const juce::MemoryBlock& p) : preset (p) {}
            void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (preset); }
            const juce::MemoryBlock& preset;
            bool applied = false;
        } visitor (preset);
        instance->getExtensions (visitor);
        ASSERT_TRUE (visitor.applied) << version.folder.getFileName();
        drainMessages();

        expectRestored (*instance, version, "vst3.vstpreset");
        EXPECT_EQ (instance->getCurrentProgram(), version.expected.program) << version.folder.getFileName();
    }
}

TEST (SavedProjects, Lv2StatesRestoreIntoTheLv2)
{
    for (const auto& version : savedVersions())
    {
        juce::MemoryBlock turtle;
        ASSERT_TRUE (version.folder.getChildFile ("lv2-state.ttl").loadFileAsData (turtle)) << version.folder.getFullPathName();
        turtle.append ("", 1); // read as one C string

        juce::LV2PluginFormat format;
        juce::String error;
        auto instance = load (format, kLv2Uri, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->setStateInformation (turtle.getData(), (int) turtle.getSize());
        drainMessages();

        expectRestored (*instance, version, "lv2-state.ttl");
    }
}
} // namespace
