/*
 * Window for the shell processor that hosts the product's panel, INPUT and OUTPUT trims, a bypass
 * button and a preset picker, and persists its own size. The constructor's order matters: controls
 * are styled and bound first, then the picker and panel are created, and only then is the size
 * set, because setSize calls resized(), which uses both. paint() and resized() pass the same
 * arguments to layoutEditor, so the painted chrome and the child bounds always line up. Every
 * resize is written back to the processor's editorWidth and editorHeight, which setUpSize reads
 * the next time an editor opens. A timer then calls the panel's refresh until the destructor stops
 * it.
 */
#include "editor/Editor.h"

#include "editor/EditorLayout.h"
#include "editor/EditorSize.h"
#include "editor/PresetPicker.h"

namespace zep
{
namespace
{
    constexpr int kTooltipDelayMs = 700;
    // 33 ms gives about 30 panel refreshes a second.
    constexpr int kRefreshIntervalMs = 33;

    juce::Font titleFont()
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), 17.0f, juce::Font::bold);
    }

    // Gives every control under `component` whose tooltip is still empty the tooltip
    // of the parameter named by its component ID. Controls that share an ID (a row of
    // buttons for one choice parameter) share the tooltip.
    void applyParameterTooltips (juce::Component& component, const std::vector<ParamSpec>& specs)
    {
        for (auto* child : component.getChildren())
        {
            auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
            const auto id = child->getComponentID();

            // The loop does not stop at the first match, so if several specs share an ID, the last
            // one with a non-empty tooltip wins. A tooltip the control already had is kept.
            if (client != nullptr && client->getTooltip().isEmpty() && id.isNotEmpty())
                for (const auto& spec : specs)
                    if (spec.id == id && spec.tooltip.isNotEmpty())
                        client->setTooltip (spec.tooltip);

            // This recurses into every child, tooltip or not, so controls nested inside groups are
            // reached too.
            applyParameterTooltips (*child, specs);
        }
    }
} // namespace

Editor::Editor (Processor& p)
    : juce::AudioProcessorEditor (p),
      shellProcessor (p),
      theme (p.info.theme),
      tooltipWindow (this, kTooltipDelayMs)
{
    setUpTrim (inputTrim, inputLabel, "INPUT");
    setUpTrim (outputTrim, outputLabel, "OUTPUT");
    setUpBypassButton();

    // Hidden controls stay children and stay bound (below).
    if (! shellProcessor.info.showShellControls)
        for (auto* control : std::initializer_list<juce::Component*> { &inputTrim, &outputTrim, &bypassButton, &inputLabel, &outputLabel })
            control->setVisible (false);

    bindShellControls();

    // The picker has to exist before setUpSize, because resized() and paint() dereference it. It
    // is added hidden and shown only when there are presets.
    presetPicker = std::make_unique<PresetPicker> (shellProcessor, theme);
    addChildComponent (*presetPicker);
    presetPicker->setVisible (! shellProcessor.presets.empty());

    Context context { shellProcessor.parameters, shellProcessor.info, &shellProcessor.liveBypass() };
    panel = shellProcessor.product->createPanel (context);

    // A product may create no panel, and every later use checks for null.
    if (panel != nullptr)
    {
        addAndMakeVisible (*panel);
        applyParameterTooltips (*panel, shellProcessor.specs);
    }

    // This comes after the picker and panel exist, because the setSize in here triggers resized(),
    // which places them.
    setUpSize();
    startTimer (kRefreshIntervalMs);
}

Editor::~Editor()
{
    // Stopping here, before members such as the panel are destroyed, keeps timerCallback from
    // running during teardown.
    stopTimer();
}

void Editor::setUpTrim (juce::Slider& slider, juce::Label& label, const juce::String& caption)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The text box is 52 x 20 and editable, since the false argument means not read-only.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    slider.setColour (juce::Slider::trackColourId, theme.accentDim);
    slider.setColour (juce::Slider::thumbColourId, theme.accent);
    slider.setColour (juce::Slider::backgroundColourId, theme.wellFill);
    slider.setColour (juce::Slider::textBoxTextColourId, theme.text);
    slider.setColour (juce::Slider::textBoxOutlineColourId, theme.outline);
    addAndMakeVisible (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (theme.labelFont());
    label.setColour (juce::Label::textColourId, theme.textDim);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
}

void Editor::setUpBypassButton()
{
    bypassButton.setClickingTogglesState (true);
    bypassButton.setColour (juce::TextButton::buttonColourId, theme.headerFill);
    bypassButton.setColour (juce::TextButton::buttonOnColourId, theme.warning);
    bypassButton.setColour (juce::TextButton::textColourOffId, theme.textDim);
    bypassButton.setColour (juce::TextButton::textColourOnId, theme.background);
    addAndMakeVisible (bypassButton);
}

// Each control is bound only when its parameter exists.
void Editor::bindShellControls()
{
    auto& state = shellProcessor.parameters;

    // A product without this parameter leaves the control unbound. It still exists and is laid out
    // if shown.
    if (state.getParameter (ShellParamID::inputTrimDb) != nullptr)
        inputAttachment = std::make_unique<SliderAttachment> (state, ShellParamID::inputTrimDb, inputTrim);

    if (state.getParameter (ShellParamID::outputTrimDb) != nullptr)
        outputAttachment = std::make_unique<SliderAttachment> (state, ShellParamID::outputTrimDb, outputTrim);

    if (state.getParameter (ShellParamID::bypass) != nullptr)
        bypassAttachment = std::make_unique<ButtonAttachment> (state, ShellParamID::bypass, bypassButton);
}

// The stored size is read before anything can resize the editor (setting the
// limits re-applies them to the current bounds, and every resize is stored).
void Editor::setUpSize()
{
    const auto& info = shellProcessor.info;
    const auto size = openingSize (shellProcessor.editorWidth.getValue(), shellProcessor.editorHeight.getValue(), info);

    // The first flag lets the host resize the editor, and the second adds the corner resizer.
    setResizable (info.resizable, info.resizable);

    if (info.resizable)
    {
        const auto limits = resizeLimits (info);
        setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    }

    // Not passed through the limits: a stored size outside them opens unchanged.
    setSize (size.getWidth(), size.getHeight());
}

void Editor::paint (juce::Graphics& g)
{
    const auto& info = shellProcessor.info;
    // These are the same inputs resized() uses, so the header, well and footer match where the
    // children sit.
    const auto layout = layoutEditor (getWidth(), getHeight(), presetPicker->isVisible(), info.showShellControls, theme.lineWidth);

    g.fillAll (theme.background);

    g.setColour (theme.headerFill);
    g.fillRect (0, 0, getWidth(), layout.bar);
    g.setColour (theme.outline);
    g.fillRect (layout.headerRule);

    g.setColour (theme.accent);
    g.setFont (titleFont());
    // An empty title falls back to the name.
    g.drawText (info.title.isNotEmpty() ? info.title : info.name, layout.title, juce::Justification::centredLeft, true);

    g.setColour (theme.textDim);
    g.setFont (theme.monoFont());
    g.drawText ("v" + info.version, layout.version, juce::Justification::centredRight, true);

    // The engine badge takes precedence: when both are set, the subtitle is not drawn.
    if (info.engine.isNotEmpty())
    {
        g.setColour (theme.outline);
        g.fillRoundedRectangle (layout.badgeFace.toFloat(), 3.0f);
        g.setColour (theme.text);
        g.setFont (theme.labelFont().boldened());
        g.drawText (info.engine, layout.badgeText, juce::Justification::centredRight, true);
    }
    else if (info.subtitle.isNotEmpty())
    {
        g.setColour (theme.accent);
        g.setFont (theme.labelFont());
        g.drawText (info.subtitle, layout.freeArea, juce::Justification::centredRight, true);
    }

    // The well is drawn only when the layout gives it a non-empty area.
    if (! layout.well.isEmpty())
    {
        const auto well = layout.well.toFloat();
        g.setColour (theme.wellFill);
        g.fillRoundedRectangle (well, theme.cornerRadius);
        g.setColour (theme.outline);
        g.drawRoundedRectangle (well, theme.cornerRadius, theme.lineWidth);
    }

    if (info.showShellControls)
    {
        g.setColour (theme.headerFill);
        g.fillRect (layout.footer);
        g.setColour (theme.outline);
        g.fillRect (layout.footerRule);
    }
}

void Editor::resized()
{
    const auto& info = shellProcessor.info;
    const auto layout = layoutEditor (getWidth(), getHeight(), presetPicker->isVisible(), info.showShellControls, theme.lineWidth);

    if (panel != nullptr)
        panel->setBounds (layout.panel);

    presetPicker->setBounds (layout.picker);

    // Storing every size here is what lets the next editor reopen at this size.
    shellProcessor.editorWidth = getWidth();
    shellProcessor.editorHeight = getHeight();

    // Hidden shell controls are not positioned and keep their last bounds.
    if (info.showShellControls)
    {
        bypassButton.setBounds (layout.bypassButton);
        inputLabel.setBounds (layout.inputLabel);
        inputTrim.setBounds (layout.inputTrim);
        outputLabel.setBounds (layout.outputLabel);
        outputTrim.setBounds (layout.outputTrim);
    }
}

int Editor::getControlParameterIndex (juce::Component& control)
{
    // This walks from the control up its parents, so a part inside a knob resolves to the nearest
    // ancestor whose ID names a parameter. The trims and bypass are matched by identity rather
    // than by component ID. The walk stops at the editor, or at null for a control outside it.
    for (auto* c = &control; c != nullptr && c != this; c = c->getParentComponent())
    {
        const auto id = c == &inputTrim ? ShellParamID::inputTrimDb
            : c == &outputTrim          ? ShellParamID::outputTrimDb
            : c == &bypassButton        ? ShellParamID::bypass
                                        : c->getComponentID();

        if (id.isNotEmpty())
            if (auto* parameter = shellProcessor.parameters.getParameter (id))
                return parameter->getParameterIndex();
    }

    // -1 is returned when no component on the path names an existing parameter.
    return -1;
}

void Editor::timerCallback()
{
    // This runs every 33 ms, so the panel's displayed state lags by at most one interval.
    if (panel != nullptr)
        panel->refresh();
}

} // namespace zep
