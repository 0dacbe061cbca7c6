/*
 * Shows the processor's editor as an LV2 X11 UI inside the host's parent window. instantiate takes
 * the plug-in's Instance through instance access. A Ui component embeds the editor, makes the
 * host's UI thread JUCE's message thread while it lives, and runs a 30 Hz timer that carries
 * parameter changes both ways. The host drives JUCE's messages through the idle interface and
 * sizes the window through the resize interface, while the editor's own size changes go back to
 * the host through the resize feature.
 */
#include "plugin/lv2/Lv2Ui.h"

#include "plugin/lv2/Lv2Features.h"
#include "plugin/lv2/Lv2MessageThread.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <optional>

namespace vantrel::lv2
{
namespace
{
    // The host's UI scale (ui:scaleFactor), when it gives one.
    std::optional<float> scaleFactorOf (const LV2_Feature* const* features)
    {
        const auto* map = featureData<const LV2_URID_Map*> (features, LV2_URID__map);
        const auto* options = featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
        if (map == nullptr || options == nullptr)
            return std::nullopt;

        const LV2_URID key = map->map (map->handle, LV2_UI__scaleFactor);
        const LV2_URID atomFloat = map->map (map->handle, LV2_ATOM__Float);

        // The options array ends with an entry whose key is 0 and value is null. Only a
        // float-sized atom:Float between 0.5 and 8 counts, so a scale of 10, or a value of another
        // type, is ignored.
        for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
            if (option->key == key && option->type == atomFloat && option->size == sizeof (float) && option->value != nullptr)
                if (const float scale = *static_cast<const float*> (option->value); scale >= 0.5f && scale <= 8.0f)
                    return scale;
        return std::nullopt;
    }

    // Private bases keep the component, listener and timer callbacks out of reach; the C callbacks
    // below use only the public methods.
    class Ui final : private juce::Component, private juce::ComponentListener, private juce::Timer
    {
    public:
        Ui (Instance& instanceToShow, LV2UI_Write_Function writeFunction, LV2UI_Controller controllerToWrite, LV2UI_Widget parent,
            const LV2UI_Resize* resizeFeature, std::optional<float> scale)
            : instance (instanceToShow),
              write (writeFunction),
              controller (controllerToWrite),
              resize (resizeFeature),
              editor (instance.getProcessor().createEditorIfNeeded())
        {
            setOpaque (true);
            if (editor != nullptr)
            {
                addAndMakeVisible (*editor);
                editor->addComponentListener (this);
                // The scale is set before fitToEditor, so the host's first size request already
                // includes it.
                if (scale.has_value())
                    editor->setScaleFactor (*scale);
                fitToEditor();
            }

            setVisible (false);
            addToDesktop (0, parent);
            setVisible (true);

            // The host's controls start out showing what the plug-in holds.
            instance.sendDisagreeingValuesToHost();
            // One pass at once, so the host's controls match before the first timer tick.
            timerCallback();
            startTimerHz (30);
        }

        ~Ui() override
        {
            // Stopped first, so no callback reaches the instance while the editor is being taken
            // down.
            stopTimer();
            if (editor != nullptr)
            {
                editor->removeComponentListener (this);
                // Called here while the editor still exists; the unique_ptr deletes it only when
                // the members are destroyed after this body.
                instance.getProcessor().editorBeingDeleted (editor.get());
            }
        }

        LV2UI_Widget widget() { return reinterpret_cast<LV2UI_Widget> (getWindowHandle()); }

        void idle() { messages.dispatch(); }

        int hostResized (int width, int height)
        {
            // The flag stops the editor's resulting resize from being reported back to the host as
            // a request of its own.
            const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
            setSize (width, height);
            return 0;
        }

    private:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        void resized() override
        {
            if (editor == nullptr)
                return;
            const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
            // Our bounds in the editor's coordinates, so its scale factor is taken into account:
            // at scale 2, an 800 by 600 window asks the editor for 400 by 300.
            const auto area = editor->getLocalArea (this, getLocalBounds());
            editor->setBoundsConstrained ({ area.getWidth(), area.getHeight() });
        }

        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized && ! resizingForHost)
                fitToEditor();
        }

        // Converts the editor's size into this component's coordinates, scale included, tells the
        // host when it offers resizing, and then takes that size itself.
        void fitToEditor()
        {
            const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());
            if (resize != nullptr && resize->ui_resize != nullptr)
                resize->ui_resize (resize->handle, bounds.getWidth(), bounds.getHeight());
            setSize (bounds.getWidth(), bounds.getHeight());
        }

        // Both directions, on the host's UI thread: what the ports changed reaches
        // the panel; what the panel, a program or a restored state changed reaches
        // the host's ports (and so its controls, automation and saved project).
        void timerCallback() override
        {
            instance.notifyParametersChangedByPorts();
            instance.forEachValueForHost ([this] (uint32_t port, float value) { write (controller, port, sizeof value, 0, &value); });
        }

        // Declared first: the thread that creates the UI is the message thread while it lives.
        HostDrivenMessages messages;
        Instance& instance;
        const LV2UI_Write_Function write;
        const LV2UI_Controller controller;
        const LV2UI_Resize* const resize;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool resizingForHost = false;
    };

    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
                              LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        auto* instance = featureData<Instance*> (features, LV2_INSTANCE_ACCESS_URI);
        auto parent = featureData<LV2UI_Widget> (features, LV2_UI__parent);
        // Without the instance, a parent window, a write function or a widget slot there is
        // nothing to show, and returning null fails the instantiation.
        if (instance == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
            return nullptr;

        auto* ui = new Ui (*instance, write, controller, parent, featureData<const LV2UI_Resize*> (features, LV2_UI__resize),
                           scaleFactorOf (features));
        *widget = ui->widget();
        return ui;
    }

    void cleanup (LV2UI_Handle ui)
    {
        delete static_cast<Ui*> (ui);
    }

    // The panel hears of port changes from the processor's parameters, which the
    // plug-in sets from the ports itself; the host's copy of the values adds nothing.
    void portEvent (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

    const void* extensionData (const char* uri)
    {
        // Shared by every UI: the host passes the UI handle to each function, so the resize
        // struct's own handle stays null.
        static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui) {
            static_cast<Ui*> (ui)->idle();
            // 0 tells the host the UI stays open.
            return 0;
        } };
        static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height) {
                                              return static_cast<Ui*> (ui)->hostResized (width, height);
                                          } };

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idle;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resize;
        return nullptr;
    }
} // namespace

const LV2UI_Descriptor& uiDescriptor()
{
    // Static, so the pointer from toRawUTF8 stays valid for as long as the descriptor; the ":UI"
    // suffix matches uiUri in Lv2Turtle.cpp.
    static const juce::String uri = juce::String (JucePlugin_LV2URI) + ":UI";
    static const LV2UI_Descriptor descriptor { uri.toRawUTF8(), instantiate, cleanup, portEvent, extensionData };
    return descriptor;
}

} // namespace vantrel::lv2
