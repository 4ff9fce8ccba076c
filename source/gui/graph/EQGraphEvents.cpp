// Editing on the response graph: the component's pointer, wheel and key events forwarded to
// GraphInteraction, and the band context menu.
#include "gui/graph/EQGraphComponent.h"
#include "plugin/PluginProcessor.h"

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

void EQGraphComponent::connectInteraction()
{
    // The model reports from inside the event that selected the band; listeners hear it once the event
    // is done, and not at all when the graph has gone in between.
    interaction.onBandSelected = [this](int band)
    {
        juce::MessageManager::callAsync(
            [safeThis = juce::Component::SafePointer<EQGraphComponent>(this), band]
            {
                if (safeThis != nullptr && safeThis->onBandSelected)
                    safeThis->onBandSelected(band);
            });
    };
    mirrorInteraction();
}

GraphInteraction::Nodes EQGraphComponent::currentNodes() const
{
    // Where the nodes are drawn: the parameters' settings, at the level paint puts them.
    GraphInteraction::Nodes nodes;
    for (int b = 0; b < EQProcessor::numBands; ++b)
    {
        const auto& band = bands().getBand(b);
        nodes[(size_t)b] = {band.isEnabled(), (double)band.getTargetFrequency(), (double)nodeLevel(b)};
    }
    return nodes;
}

void EQGraphComponent::mirrorInteraction()
{
    const int hoverBefore = hoverBand;
    selectedBand = interaction.getSelectedBand();
    dragBand = interaction.getDragBand();
    hoverBand = interaction.getHoverBand();
    lastMousePos = interaction.getLastPointer();
    for (int b = 0; b < EQProcessor::numBands; ++b)
        multiSelected[(size_t)b] = interaction.isMultiSelected(b);
    lassoActive = interaction.isLassoActive();
    const auto lasso = interaction.getLassoArea();
    lassoStart = lasso.getTopLeft();
    lassoEnd = lasso.getBottomRight();
    if (hoverBand != hoverBefore)
        updateMouseCursor();
}

GraphInteraction::Keys EQGraphComponent::keysOf(const juce::MouseEvent& e)
{
    return {e.mods.isShiftDown(), e.mods.isCommandDown(), e.mods.isPopupMenu(), e.mods.isAltDown()};
}

void EQGraphComponent::setSelectedBand(int band)
{
    interaction.setSelectedBand(band);
    mirrorInteraction();
    repaint();
}

void EQGraphComponent::mouseMove(const juce::MouseEvent& e)
{
    interaction.pointerMove(e.position);
    mirrorInteraction();
    repaint();
}

void EQGraphComponent::updateMouseCursor()
{
    setMouseCursor(hoverBand >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void EQGraphComponent::mouseExit(const juce::MouseEvent&)
{
    interaction.pointerExit();
    mirrorInteraction();
    repaint();
}

void EQGraphComponent::mouseDown(const juce::MouseEvent& e)
{
    // The problem bar comes first: a click on a flagged zone adds (or selects) its corrective band.
    if (!e.mods.isPopupMenu() && clickProblemBar(e.position))
        return;
    // A right click selects too, so the keys (Delete, undo) act on what it selected.
    grabKeyboardFocus();
    const auto result = interaction.pointerDown(e.position, keysOf(e));
    mirrorInteraction();
    repaint();
    if (result.openMenu)
        showBandMenu(result.band, e.getScreenPosition());
}

void EQGraphComponent::mouseDrag(const juce::MouseEvent& e)
{
    const bool wantsRepaint = interaction.pointerDrag(e.position, nowMs());
    mirrorInteraction();
    // A band drag shows on the next timer repaint; only the rubber band repaints from here.
    if (wantsRepaint)
        repaint();
}

void EQGraphComponent::mouseUp(const juce::MouseEvent&)
{
    interaction.pointerUp();
    mirrorInteraction();
    repaint();
}

void EQGraphComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    interaction.doubleClick(e.position, nowMs());
    mirrorInteraction();
    repaint();
}

void EQGraphComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (interaction.wheel(e.position, wheel.deltaY, nowMs()))
        repaint();
}

bool EQGraphComponent::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto which = code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey
                           ? GraphInteraction::Key::remove
                       : code == juce::KeyPress::escapeKey ? GraphInteraction::Key::escape
                                                           : GraphInteraction::Key::other;
    const auto mods = key.getModifiers();
    const bool used = interaction.keyPressed(
        which, {mods.isShiftDown(), mods.isCommandDown() || mods.isCtrlDown(), false, mods.isAltDown()});
    mirrorInteraction();
    if (used)
        repaint();
    return used;
}

juce::PopupMenu EQGraphComponent::createBandMenu(int band) const
{
    juce::PopupMenu top;
    // A menu window shown on its own takes the framework's default look unless told otherwise; the
    // submenus follow the menu they open from.
    top.setLookAndFeel(&getLookAndFeel());
    std::vector<std::pair<juce::String, juce::PopupMenu>> submenus;
    const auto submenuNamed = [&submenus](const juce::String& name) -> juce::PopupMenu&
    {
        for (auto& [title, menu] : submenus)
            if (title == name)
                return menu;
        submenus.emplace_back(name, juce::PopupMenu());
        return submenus.back().second;
    };

    // Submenus open the menu in the model's order; they are added to it when the first top-level entry
    // after them arrives, so their position matches the model's.
    bool submenusAdded = false;
    const auto settings = interaction.menuSettings(band);
    for (const auto& entry : BandMenuModel::build(settings))
    {
        if (entry.submenu.isNotEmpty())
        {
            submenuNamed(entry.submenu).addItem(entry.id, entry.text, entry.enabled, entry.ticked);
            continue;
        }
        if (!submenusAdded)
        {
            for (auto& [title, menu] : submenus)
            {
                // A submenu whose entries are all greyed out (Slope of a Bell) is greyed out as a whole.
                bool anyEnabled = false;
                for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                    anyEnabled = anyEnabled || it.getItem().isEnabled;
                top.addSubMenu(title, menu, anyEnabled);
            }
            submenusAdded = true;
        }
        if (entry.id == 0)
            top.addSeparator();
        else
            top.addItem(entry.id, entry.text, entry.enabled, entry.ticked);
    }
    return top;
}

void EQGraphComponent::showBandMenu(int band, juce::Point<int> screenPosition)
{
    createBandMenu(band).showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
            juce::Rectangle<int>(screenPosition.x, screenPosition.y, 1, 1)),
        [safeThis = juce::Component::SafePointer<EQGraphComponent>(this), band](int result)
        {
            if (safeThis == nullptr || result < 1)
                return;
            safeThis->interaction.applyMenuChoice(band, result);
            safeThis->repaint();
        });
}
