// The editor in a real window (run under Xvfb): the preset menu opens from the
// name box, an item chosen in it selects its program, and closing the editor while
// the menu is open closes the menu and applies nothing.

#include "../shell/TestProduct.h"
#include "EditorTestSupport.h"
#include "XDisplay.h"

#include "editor/Editor.h"
#include "editor/PresetPicker.h"

#include <gtest/gtest.h>

// The message loop's single step (JUCE's Linux message queue). The build forbids
// modal loops, so MessageManager::runDispatchLoopUntil is not available.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace testing_products;
using namespace editor_testing;

namespace
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// Finds a menu item by its text among every window on the desktop.
juce::AccessibilityHandler* findMenuItem (juce::Component& root, const juce::String& text)
{
    if (auto* handler = root.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
            return handler;

    for (auto* child : root.getChildren())
        if (auto* found = findMenuItem (*child, text))
            return found;

    return nullptr;
}

juce::AccessibilityHandler* findMenuItem (const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = findMenuItem (*desktop.getComponent (i), text))
            return found;
    return nullptr;
}

struct EditorWindow : ::testing::Test
{
    std::unique_ptr<zep::Processor> processor = makeProcessor (productWithPresets());
    std::unique_ptr<zep::Editor> editor { dynamic_cast<zep::Editor*> (processor->createEditor()) };

    static TestProductConfig productWithPresets()
    {
        auto config = passThroughProduct();
        config.presets = { { "", "Init", {} },
                           { "Drums", "Loud", { { "gain", 12.0f } } },
                           { "Bass", "Deep", { { "gain", -6.0f } } } };
        return config;
    }

    void SetUp() override
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        pumpMessages (50);
        x_display::giveInputFocus (editor->getWindowHandle());
        pumpMessages (50);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages (50);
        EXPECT_EQ (openMenus(), 0);
    }

    void openMenu()
    {
        auto& picker = editor->getPresetPicker();
        clickAt (picker, picker.getWidth() / 2, picker.getHeight() / 2);
        pumpMessages (50);
    }
};
} // namespace

TEST_F (EditorWindow, AnItemChosenInTheMenuSelectsItsProgram)
{
    openMenu();
    ASSERT_EQ (openMenus(), 1);

    auto* bass = findMenuItem ("Bass");
    ASSERT_NE (bass, nullptr);
    bass->getActions().invoke (juce::AccessibilityActionType::showMenu);
    pumpMessages (50);

    auto* deep = findMenuItem ("Deep");
    ASSERT_NE (deep, nullptr);
    deep->getActions().invoke (juce::AccessibilityActionType::press);
    pumpMessages (100);

    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (value (*processor, "gain"), -6.0f);
    EXPECT_EQ (editor->getPresetPicker().getShownName(), "Bass / Deep");
}

TEST_F (EditorWindow, ClosingTheEditorWithTheMenuOpenClosesItAndAppliesNothing)
{
    setParam (*processor, "gain", 5.0f);
    openMenu();
    ASSERT_EQ (openMenus(), 1);
    ASSERT_NE (findMenuItem ("Init"), nullptr);

    editor.reset();
    pumpMessages (100);

    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (findMenuItem ("Init"), nullptr);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (value (*processor, "gain"), 5.0f);
}
