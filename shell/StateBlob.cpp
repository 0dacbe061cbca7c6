/*
 * Wraps a state's XML in the framework's binary form and unwraps it again. Reading checks the
 * magic and the stored length, then passes the text to isPlainXmlDocument before juce::parseXML
 * ever sees it.
 */
#include "shell/StateBlob.h"

#include "shell/StateFormat.h"
#include "shell/StateTextCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zep
{

void writeStateBlob (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::AudioProcessor::copyXmlToBinary (element, destination);
}

std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagicNumber)
        return nullptr;

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (storedLength <= 0)
        return nullptr;

    // With a stored length of 100 and only 40 bytes after the header, 40 bytes are read; the text
    // check stops even earlier at a zero byte.
    const auto textLength = static_cast<size_t> (std::min (storedLength, sizeInBytes - 8));
    const char* text = bytes + 8;

    if (! isPlainXmlDocument (text, textLength, kMaxStateDepth))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textLength)));
}

} // namespace zep
