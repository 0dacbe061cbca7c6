// The editor in a real window (run under Xvfb): the preset menu opens from the
// name box, an item chosen in it selects its program, and closing the editor while
// the menu is open closes the menu and applies nothing.

#include "../shell/TestProduct.h"
#include "EditorTestSupport.h"
#include "XDisplay.h"

#include "editor/Editor.h"
#include "editor/PresetPicker.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace testing_products;
using namespace editor_testing;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace
{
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
        config.presets = { { "", "Init", {} }, { "Drums", "Loud", { { "gain", 12.0f } } }, { "Bass", "Deep", { { "gain", -6.0f } } } };
        return config;
    }

    void SetUp() override
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return x_display::giveInputFocus (editor->getWindowHandle()); },
                                "the editor's window to be mapped and take the input focus"));
        // The menus stay open only while JUCE counts the process as the one in front,
        // which it learns from the focus event.
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }, "JUCE to see the focus arrive"));
    }

    void TearDown() override
    {
        editor.reset();
        EXPECT_TRUE (pumpUntilIdle());
        EXPECT_EQ (openMenus(), 0);
    }

    void openMenu()
    {
        auto& picker = editor->getPresetPicker();
        clickAt (picker, picker.getWidth() / 2, picker.getHeight() / 2);
        EXPECT_TRUE (pumpUntil ([] { return findMenuItem ("Init") != nullptr; }, "the preset menu's first item"));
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
    EXPECT_TRUE (pumpUntil ([] { return findMenuItem ("Deep") != nullptr; }, "the Bass submenu"));

    auto* deep = findMenuItem ("Deep");
    ASSERT_NE (deep, nullptr);
    deep->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_TRUE (pumpUntil ([] { return openMenus() == 0; }, "the menu closed"));
    EXPECT_TRUE (pumpUntilIdle()); // the chosen item reaches the picker from the modal manager's queue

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
    EXPECT_TRUE (pumpUntil ([] { return openMenus() == 0; }, "the menu closed"));
    EXPECT_TRUE (pumpUntilIdle()); // anything the closing menu queued has run before the checks

    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (findMenuItem ("Init"), nullptr);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (value (*processor, "gain"), 5.0f);
}
