// The factory that JUCE's format wrappers (VST3, Standalone, AAX) call to create an
// instance. The LV2 entry points create their processor themselves (plugin/lv2).

#include "shell/Processor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zep::Processor();
}
