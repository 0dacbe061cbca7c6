/*
 * Loads the built plug-in through JUCE's hosting and digs its state blob out of what a host
 * stores. describe finds exactly one plug-in for a bundle or URI, and load creates it at kRate and
 * kBlock, then pumps the message loop so posted messages arrive. pluginStateIn recognises three
 * containers, a VST3 state document, LV2 Turtle or plain bytes, and passes each to findBlob.
 * findBlob scans for the magic and accepts only a complete blob whose XML root is ZEPSTATE.
 * readState then reads the program and PARAM values from such a blob.
 */
#include "HostedPlugin.h"

#include <cstdlib>
#include <cstring>

namespace hosted
{

juce::String environment (const char* name)
{
    // An unset variable gives an empty string instead of a null pointer.
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

void drainMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

void ReleaseAfterDraining::operator() (juce::AudioPluginInstance* instance) const
{
    // Draining before the delete handles queued messages while the instance still exists, and
    // draining after handles any posted during destruction.
    drainMessages();
    delete instance;
    drainMessages();
}

std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                                                   juce::String& error)
{
#if JUCE_PLUGINHOST_LV2
    // JUCE's LV2 hosting knows only the bundles in the folders it was asked to search.
    if (dynamic_cast<juce::LV2PluginFormat*> (&format) != nullptr)
        format.searchPathsForPlugins (juce::FileSearchPath (environment ("LV2_PATH")), true, false);
#endif

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);
    // Zero or several matches are an error, reported as, for example, "VST3 finds 2 plug-ins in
    // '...'".
    if (found.size() != 1)
    {
        error = format.getName() + " finds " + juce::String (found.size()) + " plug-ins in '" + fileOrIdentifier + "'";
        return nullptr;
    }
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

Instance load (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier, juce::String& error)
{
    const auto description = describe (format, fileOrIdentifier, error);
    if (description == nullptr)
        return {};

    // release moves the instance into an Instance, so ReleaseAfterDraining deletes it; on failure
    // it is null and error holds the message.
    Instance instance (format.createInstanceFromDescription (*description, kRate, kBlock, error).release());
    drainMessages();
    return instance;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name, int occurrence)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name && occurrence-- == 0)
            return parameter;
    return nullptr;
}

namespace
{
    // The blob starts with "VC2!" and its length; whatever follows it is a host's.
    juce::MemoryBlock blobAt (const juce::MemoryBlock& data, size_t start)
    {
        // Layout from start: four bytes of magic, a four-byte little-endian length, that many
        // bytes and one more; a length of 100 at start 0 needs 109 bytes.
        if (start + 8 > data.getSize())
            return {};
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (data.begin() + start + 4);
        if (start + 8 + length + 1 > data.getSize())
            return {};
        return { data.begin() + start, 8 + length + 1 };
    }

    juce::MemoryBlock findBlob (const juce::MemoryBlock& data)
    {
        const juce::String magic ("VC2!");
        // The first candidate that parses as ZEPSTATE is returned, so magic bytes that occur by
        // chance in host data are passed over.
        for (size_t i = 0; i + 4 <= data.getSize(); ++i)
            if (std::memcmp (data.begin() + i, magic.toRawUTF8(), 4) == 0)
                if (auto blob = blobAt (data, i); blob.getSize() > 0)
                    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
                        if (xml->hasTagName ("ZEPSTATE"))
                            return blob;
        return {};
    }

    juce::MemoryBlock fromJuceBase64 (const juce::String& text)
    {
        juce::MemoryBlock decoded;
        // Text that fails to decode gives an empty block, in which findBlob finds nothing.
        return decoded.fromBase64Encoding (text) ? decoded : juce::MemoryBlock();
    }
} // namespace

juce::MemoryBlock pluginStateIn (const juce::MemoryBlock& hostState)
{
    // JUCE's VST3 hosting keeps the component's state in a document of its own.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        // A ZEPSTATE document is already the blob itself and is returned whole.
        if (xml->hasTagName ("ZEPSTATE"))
            return hostState;
        if (auto* component = xml->getChildByName ("IComponent"))
            return findBlob (fromJuceBase64 (component->getAllSubText().trim()));
        // Any other XML document without an IComponent child yields no blob.
        return {};
    }

    // An LV2 state in Turtle: the plug-in's state string, JUCE's base-64 of the blob.
    const auto text = hostState.toString();
    // The base-64 text is taken from between the first pair of double quotes after "StateString>".
    if (text.contains ("StateString>"))
        return findBlob (fromJuceBase64 (text.fromFirstOccurrenceOf ("StateString>", false, false)
                                             .fromFirstOccurrenceOf ("\"", false, false)
                                             .upToFirstOccurrenceOf ("\"", false, false)));

    // Other data is scanned as raw bytes.
    return findBlob (hostState);
}

SavedValues readState (const juce::MemoryBlock& blob)
{
    SavedValues saved;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr || ! xml->hasTagName ("ZEPSTATE"))
        return saved;

    // A missing program attribute gives -1, the same as SavedValues' default.
    saved.program = xml->getIntAttribute ("program", -1);
    if (auto* parameters = xml->getChildByName ("PARAMETERS"))
        for (auto* parameter : parameters->getChildWithTagNameIterator ("PARAM"))
            saved.values[parameter->getStringAttribute ("id")] = parameter->getDoubleAttribute ("value");
    return saved;
}

} // namespace hosted
