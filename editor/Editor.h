#pragma once

#include "shell/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zep
{

class PresetPicker;

/** The plug-in's window content, product-neutral: a header with the title, the
    version, the preset picker and an engine badge or subtitle; the product's panel
    in a rounded well; optionally a footer with the shell's trims and bypass. It
    opens at the size stored in the processor, resizes within the product's limits
    and writes every new size back, so that a saved project remembers it. */
class Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The host's query for the parameter behind a control: climbs from the control
        through its parents up to (not including) the editor; -1 when none is found. */
    int getControlParameterIndex (juce::Component& control) override;

    /** Every 33 ms: lets the panel refresh itself. */
    void timerCallback() override;

    // The parts, for inspection.
    Panel* getPanel() const noexcept { return panel.get(); }
    PresetPicker& getPresetPicker() const noexcept { return *presetPicker; }
    juce::Slider& getInputTrim() noexcept { return inputTrim; }
    juce::Slider& getOutputTrim() noexcept { return outputTrim; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    juce::Label& getInputLabel() noexcept { return inputLabel; }
    juce::Label& getOutputLabel() noexcept { return outputLabel; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpTrim (juce::Slider& slider, juce::Label& label, const juce::String& caption);
    void setUpBypassButton();
    void bindShellControls();
    void setUpSize();

    Processor& shellProcessor; // named apart from the base class's AudioProcessor& processor
    const Theme theme;
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<PresetPicker> presetPicker;
    juce::Slider inputTrim;
    juce::Slider outputTrim;
    juce::TextButton bypassButton { "BYPASS" };
    juce::Label inputLabel;
    juce::Label outputLabel;
    std::unique_ptr<SliderAttachment> inputAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace zep
