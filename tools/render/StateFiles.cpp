/*
 * Loads a --state file into the state blob the processor reads, and writes the processor's state
 * out. readStateFile accepts either a host's wrapped blob, recognised by zep::kStateMagic, or a
 * bare XML document, which it wraps the same way so that both go through zep::readStateBlob. It
 * then checks the root tag and passes the document to checkParameters, which warns about unknown
 * ids, non-finite and out-of-range values, refuses non-numbers and removes unknown parameters; the
 * blob is rebuilt only after such a removal. writeStateFile writes through a PendingFile either
 * the raw blob or, for an .xml target, indented XML text.
 */
#include "tools/render/StateFiles.h"

#include "tools/render/Options.h"
#include "tools/render/ParameterText.h"

#include "shell/NumberText.h"
#include "shell/StateBlob.h"
#include "shell/StateFormat.h"

#include <cstring>
#include <vector>

namespace vrender
{
namespace
{
    // Checked before loading, so an oversized file is never read into memory; it also keeps any
    // document's length within an int.
    constexpr size_t kMaxStateFileSize = 16 * 1024 * 1024; // a real state is a few kilobytes

    bool startsWith (const juce::MemoryBlock& data, const char* text)
    {
        const auto n = std::strlen (text);
        // Data shorter than the prefix never matches; memcmp covers only the prefix.
        return data.getSize() >= n && std::memcmp (data.getData(), text, n) == 0;
    }

    bool isBlob (const juce::MemoryBlock& data)
    {
        // Detection rests on the magic prefix alone, so a blob whose body is damaged is reported
        // as damaged rather than as not a state.
        return startsWith (data, zep::kStateMagic);
    }

    // The host's wrapping around a document: magic, text length, the text, a zero byte.
    juce::MemoryBlock wrapDocument (const char* text, size_t length)
    {
        juce::MemoryOutputStream blob;
        blob.write (zep::kStateMagic, zep::kStateMagicSize);
        blob.writeInt (static_cast<int> (length));
        blob.write (text, length);
        blob.writeByte (0);
        return blob.getMemoryBlock();
    }

    juce::RangedAudioParameter* findParameter (const juce::Array<juce::AudioProcessorParameter*>& parameters, const juce::String& id)
    {
        // Returns the first ranged parameter with the id; other parameters are skipped, because
        // the checks below need a range.
        for (auto* parameter : parameters)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
                return ranged;
        return nullptr;
    }

    // What a processor would silently skip or misread in a state's parameters: unknown
    // parameters are named and removed (so that --save-state does not carry them on),
    // values outside a parameter's range are named with the form a state stores, as are
    // NaN and infinity (read as the default), and a value that is not a number is refused.
    Status checkParameters (juce::XmlElement& root, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                            const juce::String& quoted, juce::StringArray& warnings, bool& removedUnknown)
    {
        // The root may itself be the parameter list (a parameters-only document) or may hold one
        // as a child.
        auto* list = root.hasTagName (zep::kParametersTag) ? &root : root.getChildByName (zep::kParametersTag);
        removedUnknown = false;

        if (list == nullptr)
        {
            warnings.add (quoted + " holds no <" + zep::kParametersTag + ">: the parameters keep their defaults (or the --preset)");
            return Status::success();
        }

        // Collected and removed after the loop, because deleting an element while the child
        // iterator stands on it would disturb the iteration.
        std::vector<juce::XmlElement*> unknown;

        for (auto* param : list->getChildWithTagNameIterator (zep::kParameterTag))
        {
            const auto id = param->getStringAttribute ("id");
            const auto value = param->getStringAttribute ("value");
            auto* parameter = findParameter (parameters, id);

            if (parameter == nullptr)
            {
                const auto similar = similarParameterIds (parameters, id);
                warnings.add (quoted + ": unknown parameter '" + id + "' is ignored and left out of any saved state"
                              + (similar.isEmpty() ? juce::String() : " (did you mean '" + similar.joinIntoString ("' or '") + "'?)"));
                unknown.push_back (param);
                continue;
            }

            // A known parameter without a value attribute is passed through unchecked.
            if (! param->hasAttribute ("value"))
                continue;

            // Read as the processor reads it ("0,4" as a comma-decimal locale once wrote
            // it, "1e999" as far beyond any range); it would take the number a text
            // begins with, so a text that is not a number throughout is refused.
            const auto reading = zep::readStateNumber (value);
            // "0.5dB" reads three characters and leaves "dB", so it is refused; trailing white
            // space alone is accepted.
            if (! reading.found || value.substring (reading.length).trim().isNotEmpty())
                return Status::io (quoted + ": the value '" + value + "' of '" + id + "' is not a number");

            if (reading.namesNonFinite)
            {
                warnings.add (quoted + ": the value " + value.trim() + " of '" + id
                              + "' is not a finite number and is read as the default, " + describeDefault (*parameter));
                continue;
            }

            const double number = reading.value;

            const auto& range = parameter->getNormalisableRange();
            // Compared in the parameter's own units, not 0..1: for a range 0..10, the value 12 is
            // reported as read as 10.
            if (number < range.start || number > range.end)
            {
                // The clamp is only for the warning's wording; the document keeps the value as
                // written.
                const auto limited = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), number);
                warnings.add (quoted + ": the value " + value.trim() + " of '" + id + "' is out of range and is read as "
                              + describeValue (*parameter, parameter->convertTo0to1 (static_cast<float> (limited))) + ": a state stores "
                              + describeStoredForm (*parameter));
            }
        }

        for (auto* param : unknown)
            list->removeChildElement (param, true);
        // Tells the caller whether the blob must be rebuilt from the edited document.
        removedUnknown = ! unknown.empty();
        return Status::success();
    }
} // namespace

Status readStateFile (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters, juce::MemoryBlock& state,
                      juce::StringArray& warnings)
{
    const auto quoted = "--state '" + file.getFullPathName() + "'";

    if (file.isDirectory())
        return Status::io (quoted + " is a directory");
    if (! file.existsAsFile())
        return Status::io (quoted + ": no such file");
    // Refused before loading; a missing file or a directory has already returned above.
    if (static_cast<size_t> (file.getSize()) > kMaxStateFileSize)
        return Status::io (quoted + " is too large to be a Vantrel state file");

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return Status::io (quoted + ": cannot be read");

    juce::MemoryBlock blob;

    if (isBlob (data))
    {
        // A host's blob is used byte for byte unless unknown parameters are removed below.
        blob = data;
    }
    else
    {
        // The document, after an optional byte order mark and white space.
        size_t start = startsWith (data, "\xef\xbb\xbf") ? 3 : 0;
        const auto* bytes = static_cast<const char*> (data.getData());
        while (start < data.getSize() && juce::CharacterFunctions::isWhitespace (bytes[start]))
            ++start;

        // Anything but '<' after the skipped prefix, or nothing at all, is refused before any XML
        // parsing.
        if (start >= data.getSize() || bytes[start] != '<')
            return Status::io (quoted + " is not a Vantrel state file (neither a host's saved state nor an XML state document)");

        // Wrapped from the '<' onward, so the byte order mark and leading white space never reach
        // the parser.
        blob = wrapDocument (bytes + start, data.getSize() - start);
    }

    // The size is capped to fit the int parameter; the file-size limit keeps real sizes far below
    // the cap.
    auto xml = zep::readStateBlob (blob.getData(), static_cast<int> (std::min<size_t> (blob.getSize(), 0x7fffffff)));

    if (xml == nullptr)
        return Status::io (isBlob (data) ? quoted + " is a Vantrel state file whose contents are damaged"
                                         : quoted + " is not a well-formed XML state document");

    // These two roots are the shapes that checkParameters knows how to find parameters in.
    if (! xml->hasTagName (zep::kStateRootTag) && ! xml->hasTagName (zep::kParametersTag))
        return Status::io (quoted + " holds a <" + xml->getTagName() + "> document, not a Vantrel state (its root is <" + zep::kStateRootTag
                           + ">, or <" + zep::kParametersTag + "> for the parameters alone)");

    bool removedUnknown = false;
    if (auto status = checkParameters (*xml, parameters, quoted, warnings, removedUnknown); ! status.ok())
        return status;

    // Without removals, a blob that was read as a blob is kept exactly as it was.
    if (removedUnknown)
        zep::writeStateBlob (*xml, blob);

    state = std::move (blob);
    return Status::success();
}

bool isXmlStateName (const juce::File& file)
{
    // The extension alone chooses the format: ".xml" gets a document, and any other name gets the
    // host's blob.
    return file.hasFileExtension ("xml");
}

Status writeStateFile (juce::AudioProcessor& processor, const PendingFile& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    if (! isXmlStateName (file.target()))
        return file.write (blob);

    // The blob is unwrapped back into XML; if that fails, nothing is written and the pending file
    // stays uncommitted.
    const auto xml = zep::readStateBlob (blob.getData(), static_cast<int> (blob.getSize()));
    if (xml == nullptr)
        return Status::io ("cannot write '" + file.target().getFullPathName() + "': the processor's state is not a document");

    juce::XmlElement::TextFormat format; // indented, with the XML declaration
    format.lineWrapLength = 1000;        // an element's attributes on its own line
    const auto text = xml->toString (format);
    // Written as UTF-8 bytes without the terminating zero, since getNumBytesAsUTF8 does not count
    // it.
    return file.write (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

} // namespace vrender
