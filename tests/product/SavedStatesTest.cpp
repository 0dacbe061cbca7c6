// The plug-in's own state blobs saved by earlier versions (tests/fixtures/VERSION/
// state.vc2, the bytes a host stores) restore into today's processor with every value
// and the program exactly as that version saved them (expected.json beside each).

#include "shell/Processor.h"

#include <gtest/gtest.h>

TEST (SavedStates, EveryVersionsStateRestoresItsValuesAndProgram)
{
    const auto folders = juce::File (VANTREL_FIXTURES_DIR).findChildFiles (juce::File::findDirectories, false);
    ASSERT_FALSE (folders.isEmpty()) << VANTREL_FIXTURES_DIR;

    for (const auto& folder : folders)
    {
        juce::MemoryBlock blob;
        ASSERT_TRUE (folder.getChildFile ("state.vc2").loadFileAsData (blob)) << folder.getFullPathName();
        const auto expected = juce::JSON::parse (folder.getChildFile ("expected.json"));
        auto* values = expected.getProperty ("values", {}).getDynamicObject();
        ASSERT_NE (values, nullptr) << folder.getFullPathName();

        zep::Processor processor;
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (processor.getCurrentProgram(), (int) expected.getProperty ("program", -1)) << folder.getFileName();
        EXPECT_EQ (values->getProperties().size(), processor.getParameters().size()) << folder.getFileName();
        for (const auto& [id, value] : values->getProperties())
        {
            auto* raw = processor.parameters.getRawParameterValue (id.toString());
            ASSERT_NE (raw, nullptr) << folder.getFileName() << ": " << id.toString();
            EXPECT_EQ (raw->load(), (float) (double) value) << folder.getFileName() << ": " << id.toString();
        }
    }
}
